// The array kernel for the chart page: its WebAssembly module, built from
// arrays/wvad_arrays.cpp and arrays/wasm/kernel_exports.cpp by this build,
// and page/kernel.js, which instantiates that module and evaluates other
// lengths in the browser, bit for bit as the program does. In the library
// kernel_wasm_asset (page/embed_kernel.cmake), defined where the WebAssembly
// build is (WVAD_KERNEL_WASM).
#pragma once

#include <string_view>

namespace wvad {

extern const std::string_view kKernelWasm;
extern const std::string_view kKernelScript;

}  // namespace wvad
