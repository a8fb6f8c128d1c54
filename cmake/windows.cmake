# Windows builds: one shared C++ runtime for host, module and SysFuncs.
#
# Storage in the record crosses the module boundary in both directions, so
# every image must allocate and release through the same runtime. With
# mingw-w64 that means libstdc++ and libgcc as DLLs, never linked statically,
# and those DLLs beside the programs so that the loader finds them.
# Also here: the one place of the MSVC plug-in's flags, and the version
# resources and manifest of the Windows images.
if(NOT WIN32)
  return()
endif()
enable_language(RC)

if(MSVC)
  # The platform's plug-in. Exceptions leave the extern "C" Execute toward
  # the host, which /EHsc (CMake's default) declares impossible: /EHs keeps
  # them defined. /MD: the one shared runtime and heap of host and plug-in.
  string(REPLACE "/EHsc" "" CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS}")
  string(REPLACE "/GR-" "" CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS}")
  set(CMAKE_MSVC_RUNTIME_LIBRARY MultiThreadedDLL)
  add_compile_options(/EHs /GR /permissive- /Zc:__cplusplus /utf-8 /W4 /fp:precise)
  # A program database beside the DLL, in every configuration, so that a
  # crash inside the platform can be symbolised; /DEBUG turns the linker's
  # /OPT:REF and /OPT:ICF off, so they are asked for again.
  set(CMAKE_MSVC_DEBUG_INFORMATION_FORMAT ProgramDatabase)  # /Zi
  add_link_options(/DEBUG /OPT:REF /OPT:ICF)
  # Hardening: control-flow guard (compiled and linked), Spectre variant 1
  # mitigations (needs Visual Studio's "Spectre-mitigated libraries"
  # component), and the CET shadow-stack compatibility mark.
  add_compile_options(/guard:cf /Qspectre)
  add_link_options(/guard:cf /CETCOMPAT)
  # Exception handling of the x64 runtime that the host surely has loaded:
  # since Visual Studio 2019 the compiler's default (FH4) needs
  # __CxxFrameHandler4 from vcruntime140_1.dll, which a host deployed with
  # only vcruntime140.dll (a Visual Studio 2015/2017 build, or an app-local
  # copy) lacks, and wvad.dll would not load. With /d2FH4- it needs
  # vcruntime140.dll alone, the one every /MD host of VS 2015 to 2022 loads.
  add_compile_options(/d2FH4-)
  if(NOT WVAD_SYSFUNCS_IMPORT_LIBRARY)
    message(WARNING "wvad.dll is linked against the stand-in SysFuncs built here; for the platform give "
                    "-DWVAD_SYSFUNCS_IMPORT_LIBRARY=<the platform's SysFuncs.lib>")
  endif()
else()
  # Its record follows this compiler's standard library (libstdc++'s
  # containers), not the Microsoft runtime's that the platform's record is
  # laid out for: read by the platform, it would find the host's containers
  # at the wrong offsets.
  message(NOTICE "wvad.dll built with ${CMAKE_CXX_COMPILER_ID} serves the offline program wvad.exe only, "
                 "never the platform: the platform's plug-in is built with MSVC (preset msvc, see README)")
endif()

# The version resource, and for programs the UTF-8 manifest, of one target.
function(wvad_windows_resources target description)
  get_target_property(type ${target} TYPE)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(WVAD_RC_DESCRIPTION "${description}")
  set(WVAD_RC_INTERNAL_NAME "${name}")
  set(WVAD_RC_MANIFEST "")
  if(type STREQUAL "EXECUTABLE")
    set(WVAD_RC_FILETYPE VFT_APP)
    set(WVAD_RC_FILE_NAME "${name}.exe")
    set(manifest "${CMAKE_CURRENT_BINARY_DIR}/${name}.manifest")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/utf8.manifest" "${manifest}" @ONLY)
    if(MSVC)
      target_sources(${target} PRIVATE "${manifest}")  # merged by the linker
    else()
      set(WVAD_RC_MANIFEST "1 24 \"${manifest}\"")  # CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST
    endif()
  else()
    set(WVAD_RC_FILETYPE VFT_DLL)
    set(WVAD_RC_FILE_NAME "${name}.dll")
  endif()
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/version.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
  if(WVAD_RC_MANIFEST)
    # The resource compiler reads the manifest, which the build does not see by itself.
    set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${manifest}")
  endif()
endfunction()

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

  # Copied without their symbols and debug information (libstdc++-6.dll:
  # 23.7 MB as the toolchain has it, 2 MB stripped); the toolchain's own
  # files keep them for a debugger. The ZIP ships these copies.
  if(NOT CMAKE_STRIP)
    message(FATAL_ERROR "the toolchain's strip was not found (cmake/toolchains/mingw-w64-x86_64.cmake)")
  endif()
  set(copies "")
  foreach(dll IN LISTS WVAD_RUNTIME_DLLS)
    get_filename_component(name "${dll}" NAME)
    set(copy "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}")
    add_custom_command(OUTPUT "${copy}"
      COMMAND ${CMAKE_STRIP} --strip-unneeded -o "${copy}" "${dll}"
      DEPENDS "${dll}" COMMENT "Copying ${name} beside the programs, stripped")
    list(APPEND copies "${copy}")
  endforeach()
  add_custom_target(runtime_dlls ALL DEPENDS ${copies})
endif()

# Header-only libraries: the build machine's copy serves the target too.
# Copied apart, because their folder (/usr/include) also holds the build
# machine's C library headers, which must not reach the cross compiler.
function(wvad_host_headers variable header folder)
  if(CMAKE_CROSSCOMPILING AND NOT ${variable})
    find_path(host_include_${folder} ${header} NO_CMAKE_FIND_ROOT_PATH)
    if(host_include_${folder})
      file(COPY "${host_include_${folder}}/${folder}" DESTINATION "${PROJECT_BINARY_DIR}/host-headers")
      set(${variable} "${PROJECT_BINARY_DIR}/host-headers" CACHE PATH "${folder} headers for the cross build")
    endif()
  endif()
endfunction()
wvad_host_headers(CLI11_INCLUDE_DIR CLI/CLI.hpp CLI)
wvad_host_headers(FMT_INCLUDE_DIR fmt/format.h fmt)
