# The array kernel for the chart page, built into a library of constants
# (program/output/kernel_assets.h): the kernel's WebAssembly module
# (arrays/wasm) and page/kernel.js. Only where the module is built.
if(WVAD_KERNEL_WASM)
  set(kernel_assets_source ${CMAKE_CURRENT_BINARY_DIR}/kernel_assets.cpp)
  set(kernel_asset_files ${WVAD_KERNEL_WASM} ${PROJECT_SOURCE_DIR}/page/kernel.js)
  add_custom_command(OUTPUT ${kernel_assets_source}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${kernel_assets_source} -DHEADER=program/output/kernel_assets.h
            -DNAMESPACE=wvad "-DNAMES=kKernelWasm;kKernelScript" "-DFILES=${kernel_asset_files}"
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
    DEPENDS ${kernel_asset_files} wvad_kernel_wasm ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
    COMMENT "Embedding the kernel's WebAssembly module and page/kernel.js"
    VERBATIM)
  add_library(kernel_wasm_asset STATIC ${kernel_assets_source})
  target_include_directories(kernel_wasm_asset PUBLIC ${PROJECT_SOURCE_DIR})
endif()
# The chart page embeds it where it is built; elsewhere the page offers no
# other lengths (docs/outputs.md).
if(TARGET kernel_wasm_asset)
  target_link_libraries(program_core PUBLIC kernel_wasm_asset)
  target_compile_definitions(program_core PUBLIC WVAD_PAGE_KERNEL)
endif()
