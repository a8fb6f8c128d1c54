# Windows builds: one shared C++ runtime for host, module and SysFuncs.
#
# Storage in the record crosses the module boundary in both directions, so
# every image must allocate and release through the same runtime. With
# mingw-w64 that means libstdc++ and libgcc as DLLs, never linked statically,
# and those DLLs beside the programs so that the loader finds them.
if(NOT WIN32)
  return()
endif()

if(MINGW)
  add_link_options(-shared-libgcc)

  set(WVAD_RUNTIME_DLLS "")
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
      message(FATAL_ERROR "the toolchain's ${dll} was not found (${CMAKE_CXX_COMPILER} -print-file-name)")
    endif()
    file(REAL_PATH "${found}" found)
    list(APPEND WVAD_RUNTIME_DLLS "${found}")
  endforeach()

  set(copies "")
  foreach(dll IN LISTS WVAD_RUNTIME_DLLS)
    get_filename_component(name "${dll}" NAME)
    set(copy "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}")
    add_custom_command(OUTPUT "${copy}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${dll}" "${copy}"
      DEPENDS "${dll}" COMMENT "Copying ${name} beside the programs")
    list(APPEND copies "${copy}")
  endforeach()
  add_custom_target(runtime_dlls ALL DEPENDS ${copies})
endif()

if(CMAKE_CROSSCOMPILING AND NOT CLI11_INCLUDE_DIR)
  # CLI11 is header-only, so the build machine's copy serves the target too.
  # Copied apart, because its folder (/usr/include) also holds the build
  # machine's C library headers, which must not reach the cross compiler.
  find_path(cli11_host_include CLI/CLI.hpp NO_CMAKE_FIND_ROOT_PATH)
  if(cli11_host_include)
    file(COPY "${cli11_host_include}/CLI" DESTINATION "${PROJECT_BINARY_DIR}/host-headers")
    set(CLI11_INCLUDE_DIR "${PROJECT_BINARY_DIR}/host-headers" CACHE PATH "CLI11 headers for the cross build")
  endif()
endif()
