/*
 * Follows a PE file from its headers through the section table to the import directory and
 * collects the name in each descriptor. The file is read whole as plain bytes, never loaded as a
 * module. Its fields are fetched through Image, which gives no value beyond the end, and
 * FileOffset turns the addresses of the loaded image into file positions. A header that cannot be
 * read gives an empty list, while a descriptor that cannot be followed ends the walk and keeps the
 * names found so far.
 */
#include "platform/loader/pe_imports.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "system/paths/system_path.h"

namespace wvad {

namespace {

class Image {
public:
    explicit Image(std::string bytes) : bytes_(std::move(bytes)) {}

    std::optional<std::uint32_t> Read(std::size_t offset, std::size_t size) const {
        // Compared by subtraction, since offset + size could wrap around.
        if (offset > bytes_.size() || bytes_.size() - offset < size) return std::nullopt;
        std::uint32_t value = 0;
        // Little-endian whatever the host: the bytes 50 45 00 00 give 0x00004550. `size` must be
        // at most 4.
        for (std::size_t i = 0; i < size; ++i)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[offset + i])) << (8 * i);
        return value;
    }

    std::optional<std::string> String(std::size_t offset) const {
        if (offset >= bytes_.size()) return std::nullopt;
        const auto end = bytes_.find('\0', offset);
        if (end == std::string::npos) return std::nullopt;
        return bytes_.substr(offset, end - offset);
    }

private:
    std::string bytes_;
};

struct Section {
    std::uint32_t Address, Size, FileOffset;
};

// With a section at address 0x2000, size 0x1000 and file offset 0x600, rva 0x2010 gives 0x610.
std::optional<std::size_t> FileOffset(const std::vector<Section>& sections, std::uint32_t rva) {
    for (const Section& section : sections)
        if (rva >= section.Address && rva - section.Address < section.Size)
            return std::size_t{section.FileOffset} + (rva - section.Address);
    return std::nullopt;
}

}  // namespace

std::vector<std::string> ImportedDllNames(const std::filesystem::path& path) {
    std::ifstream file(SystemPath(path), std::ios::binary);
    // A file that cannot be opened leaves the image empty, so the first Read fails and the list is
    // empty.
    const Image image(std::string(std::istreambuf_iterator<char>(file), {}));
    std::vector<std::string> names;

    const auto header = image.Read(0x3c, 4);
    if (!header || image.Read(*header, 4) != 0x00004550u) return names;  // "PE\0\0"
    const std::size_t coff = *header + 4;
    const auto sectionCount = image.Read(coff + 2, 2);
    const auto optionalSize = image.Read(coff + 16, 2);
    const std::size_t optional = coff + 20;
    const auto magic = image.Read(optional, 2);
    if (!sectionCount || !optionalSize || !magic) return names;
    // The 64-bit format (magic 0x20b) has wider fields ahead of the data directories, which
    // therefore start at 112 and not 96.
    const std::size_t directories = optional + (*magic == 0x20b ? 112 : 96);
    const auto importRva = image.Read(directories + 8, 4);  // entry 1: imports
    if (!importRva || *importRva == 0) return names;

    std::vector<Section> sections;
    for (std::size_t i = 0; i < *sectionCount; ++i) {
        // The section table starts where the optional header ends, by the size the file states,
        // with 40 bytes per entry.
        const std::size_t entry = optional + *optionalSize + 40 * i;
        const auto virtualSize = image.Read(entry + 8, 4), address = image.Read(entry + 12, 4),
                   rawSize = image.Read(entry + 16, 4), raw = image.Read(entry + 20, 4);
        if (!virtualSize || !address || !rawSize || !raw) return names;
        sections.push_back({*address, std::max(*virtualSize, *rawSize), *raw});
    }

    auto descriptor = FileOffset(sections, *importRva);
    for (; descriptor; *descriptor += 20) {
        const auto nameRva = image.Read(*descriptor + 12, 4);
        // A descriptor with a name address of 0 closes the table.
        if (!nameRva || *nameRva == 0) break;
        const auto nameOffset = FileOffset(sections, *nameRva);
        const auto name = nameOffset ? image.String(*nameOffset) : std::nullopt;
        if (!name) break;
        names.push_back(*name);
    }
    return names;
}

}  // namespace wvad
