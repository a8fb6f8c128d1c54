#include "program/input/parallel_read.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "program/input/arrival_scan.h"
#include "program/input/on_threads.h"
#include "system/memory/page_prefault.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace wvad {

namespace {

// Below this a thread costs more than it saves.
constexpr std::size_t kLeastSlice = 2 << 20;

#if !defined(_WIN32)
// The whole of [offset, offset + size) of `descriptor` into `to`.
bool ReadWhole(int descriptor, char* to, std::size_t size, std::size_t offset) {
    while (size > 0) {
        const ssize_t got = pread(descriptor, to, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // an error or a file cut short: read in turn, which words it
        to += got, offset += static_cast<std::size_t>(got), size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool EndsAt(int descriptor, std::size_t end) {
    char byte;
    ssize_t got;
    while ((got = pread(descriptor, &byte, 1, static_cast<off_t>(end))) < 0 && errno == EINTR) {
    }
    return got == 0;
}
#endif

}  // namespace

bool WorthReadingInParts(std::size_t read, std::size_t size, int threads) {
#if defined(_WIN32)
    (void)read, (void)size, (void)threads;
    return false;
#else
    return threads >= 2 && size > read && size - read >= 2 * kLeastSlice;
#endif
}

std::optional<std::uint64_t> ReadRestInParts(std::string& bytes, const RestOfFile& rest) {
#if defined(_WIN32)
    (void)bytes, (void)rest;
    return std::nullopt;
#else
    const std::size_t at = bytes.size();
    if (rest.End <= at || bytes.capacity() < rest.End) return std::nullopt;
    const std::size_t count = PieceCount(rest.End - at, kLeastSlice, rest.Threads);
    const std::size_t sliceBytes = (rest.End - at + count - 1) / count;
    const auto slice = [&](std::size_t k) {
        const std::size_t from = at + k * sliceBytes;
        return std::pair{from, std::min(sliceBytes, rest.End - from)};
    };
    // The fresh pages made resident on the threads first: filling the
    // string (it has no way to grow uninitialised) then takes no faults.
    OnThreads(count, rest.Threads, [&](std::size_t k) {
        const auto [from, size] = slice(k);
        const MemoryBlock block{bytes.data() + from, size};
        PrefaultPages({&block, 1});
    });
    bytes.resize(rest.End);
    std::vector<SliceScan> scans(count);
    std::vector<char> whole(count, 0);
    OnThreads(count, rest.Threads, [&](std::size_t k) {
        const auto [from, size] = slice(k);
        if (!ReadWhole(rest.Descriptor, bytes.data() + from, size, from)) return;
        whole[k] = 1;
        scans[k] = ScanSlice(std::string_view(bytes).substr(from, size), rest.LineEnd);
    });
    const bool passed = std::all_of(whole.begin(), whole.end(), [](char w) { return w != 0; }) &&
                        EndsAt(rest.Descriptor, rest.End) &&
                        SlicesPass(scans, at, sliceBytes, rest.End, rest.LineStart, rest.LongestLine);
    if (!passed) {
        bytes.resize(at);
        return std::nullopt;
    }
    std::uint64_t seen = 0;
    for (const SliceScan& scan : scans) seen |= scan.Seen;
    return seen;
#endif
}

}  // namespace wvad
