# What a person installs: the offline program wvad with its module, the
# stand-in SysFuncs and the sample. Linux: a .deb (wvad on the PATH, the
# libraries in a private folder). Windows: one folder, zipped. The program
# finds its files relative to itself, so an unpacked tree works anywhere.

if(WIN32)
  # One folder: the loader finds the DLLs beside wvad.exe.
  set(WVAD_INSTALL_BINDIR .)
  set(WVAD_INSTALL_LIBDIR .)
  set(WVAD_INSTALL_DATADIR .)
  set(WVAD_INSTALL_DOCDIR .)
else()
  set(WVAD_INSTALL_BINDIR bin)
  set(WVAD_INSTALL_LIBDIR lib/wvad)  # private: the module and the stand-in are no system libraries
  set(WVAD_INSTALL_DATADIR share/wvad)
  set(WVAD_INSTALL_DOCDIR share/doc/wvad)
endif()

# Only relative paths reach the program.
file(RELATIVE_PATH library_from_program "/${WVAD_INSTALL_BINDIR}" "/${WVAD_INSTALL_LIBDIR}")
file(RELATIVE_PATH data_from_program "/${WVAD_INSTALL_BINDIR}" "/${WVAD_INSTALL_DATADIR}")
target_compile_definitions(program_core PRIVATE
  WVAD_LIBRARY_FROM_PROGRAM="${library_from_program}"
  WVAD_DATA_FROM_PROGRAM="${data_from_program}")

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # Installed, each finds the stand-in SysFuncs through its own location.
  set_target_properties(wvad_program PROPERTIES INSTALL_RPATH "$ORIGIN/${library_from_program}")
  set_target_properties(wvad SysFuncs PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

set(component COMPONENT wvad)
install(TARGETS wvad_program RUNTIME DESTINATION ${WVAD_INSTALL_BINDIR} ${component})
install(TARGETS wvad SysFuncs
  RUNTIME DESTINATION ${WVAD_INSTALL_LIBDIR} ${component}   # DLLs
  LIBRARY DESTINATION ${WVAD_INSTALL_LIBDIR} ${component}
  ARCHIVE DESTINATION lib COMPONENT development)            # import libraries: not shipped
install(FILES ${PROJECT_SOURCE_DIR}/data/sample-daily.csv DESTINATION ${WVAD_INSTALL_DATADIR} ${component})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NOTICE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${WVAD_INSTALL_DOCDIR} ${component})
# The chart page's library and its notices, when the build has them (web/).
if(WVAD_PAGE_LIBRARY_FOUND)
  install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/web/ DESTINATION ${WVAD_INSTALL_DATADIR}/web ${component})
endif()
if(WIN32)
  # The stripped copies beside the programs (cmake/windows.cmake).
  list(TRANSFORM WVAD_RUNTIME_DLLS REPLACE ".*/" "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/" OUTPUT_VARIABLE runtime_copies)
  install(FILES ${runtime_copies} DESTINATION ${WVAD_INSTALL_BINDIR} ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/packaging/README-windows.txt DESTINATION . RENAME README.txt
    ${component})
  # The GCC runtime DLLs come under the GPL with the runtime library exception.
  if(MINGW AND EXISTS /usr/share/common-licenses/GPL-3)
    install(FILES /usr/share/common-licenses/GPL-3 DESTINATION licenses RENAME GPL-3.txt ${component})
  endif()
else()
  # The README links into docs/, so the pages go beside it.
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${WVAD_INSTALL_DOCDIR} ${component})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${WVAD_INSTALL_DOCDIR}/docs ${component})
endif()

# The manual page, written from the program's own --help.
if(NOT CMAKE_CROSSCOMPILING AND NOT WIN32)
  find_program(HELP2MAN_PROGRAM help2man)
  find_program(GZIP_PROGRAM gzip)
  if(HELP2MAN_PROGRAM AND GZIP_PROGRAM)
    set(man ${PROJECT_BINARY_DIR}/man/wvad.1)
    add_custom_command(OUTPUT ${man}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${HELP2MAN_PROGRAM} --no-info --section=1 --source=wvad
              "--name=evaluate the WVAD indicator module over price bars" --output=${man} $<TARGET_FILE:wvad_program>
      COMMAND ${GZIP_PROGRAM} -9nf ${man}
      DEPENDS wvad_program wvad
      COMMENT "Writing the manual page from wvad --help" VERBATIM)
    add_custom_target(wvad_manual ALL DEPENDS ${man}.gz)
    install(FILES ${man}.gz DESTINATION share/man/man1 ${component})
  else()
    message(STATUS "help2man or gzip not found: no manual page (scripts/install-deps packages)")
  endif()
endif()

set(CPACK_PACKAGE_NAME wvad)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the wvad developers")
set(CPACK_PACKAGE_CONTACT "the wvad developers <wvad@invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "WVAD volume indicator, evaluated offline over bar files")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The program's files alone, whatever else a build tree may install.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};wvad;wvad;/")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME wvad-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # wvad_VERSION_amd64.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "wvad loads the WVAD indicator module as the charting platform does and\n"
      "writes its plots for CSV files of price bars, as CSV and as an SVG chart.\n"
      "The module and the stand-in SysFuncs it runs with live in /usr/lib/wvad.")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/bin)
endif()

# The sources, from which the platform's plug-in is built with MSVC.
set(CPACK_SOURCE_GENERATOR "TGZ;ZIP")
set(CPACK_SOURCE_PACKAGE_FILE_NAME wvad-${PROJECT_VERSION}-source)
# CPack reads these back as CMake strings: each regex backslash doubled.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\\\\\1" source_dir_pattern "${PROJECT_SOURCE_DIR}")
# What git ignores (.gitignore) stays out too: build folders at any depth,
# Python's caches and egg-info.
set(CPACK_SOURCE_IGNORE_FILES
  "^${source_dir_pattern}/(.*/)?build/"
  "^${source_dir_pattern}/\\\\.git(/|$)"
  "^${source_dir_pattern}/(.*/)?node_modules/"
  "^${source_dir_pattern}/(.*/)?__pycache__/"
  "^${source_dir_pattern}/(.*/)?[^/]*\\\\.egg-info/"
  "\\\\.pyc$"
  "^${source_dir_pattern}/(.*/)?\\\\.venv/")

include(CPack)
