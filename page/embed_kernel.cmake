# The array kernel for the chart page, built into a library of constants
# (program/output/kernel_assets.h): the kernel's WebAssembly module
# (arrays/wasm) and page/kernel.js. Only where the module is built.
if(WVAD_KERNEL_WASM)
  include(${PROJECT_SOURCE_DIR}/cmake/embed_assets.cmake)
  wvad_embed_files(kernel_assets_source HEADER program/output/kernel_assets.h
    NAMES kKernelWasm kKernelScript
    FILES ${WVAD_KERNEL_WASM} ${PROJECT_SOURCE_DIR}/page/kernel.js
    DEPENDS wvad_kernel_wasm
    COMMENT "Embedding the kernel's WebAssembly module and page/kernel.js")
  add_library(kernel_wasm_asset STATIC ${kernel_assets_source})
  target_include_directories(kernel_wasm_asset PUBLIC ${PROJECT_SOURCE_DIR})
endif()
# The chart page embeds it where it is built; elsewhere the page offers no
# other lengths (docs/outputs.md).
if(TARGET kernel_wasm_asset)
  target_link_libraries(program_core PUBLIC kernel_wasm_asset)
  target_compile_definitions(program_core PUBLIC WVAD_PAGE_KERNEL)
endif()
