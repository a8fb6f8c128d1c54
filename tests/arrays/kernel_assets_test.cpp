// The kernel's module and script as the program carries them: the very
// bytes built and written.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "program/output/kernel_assets.h"

namespace wvad {

namespace {

std::string FileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(KernelAssets, AreTheBuiltModuleAndTheScript) {
    EXPECT_EQ(kKernelWasm.substr(0, 4), std::string_view("\0asm", 4));
    EXPECT_EQ(kKernelWasm, FileBytes(WVAD_KERNEL_WASM));
    EXPECT_EQ(kKernelScript, FileBytes(WVAD_SOURCE_DIR "/page/kernel.js"));
}

}  // namespace

}  // namespace wvad
