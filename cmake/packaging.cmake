# What a person installs: the offline program wvad with its module, the
# stand-in SysFuncs and the sample. Linux: a .deb (wvad on the PATH, the
# libraries in a private folder). Windows: one folder, zipped. The program
# finds its files relative to itself, so an unpacked tree works anywhere.

# Who packaged it, and where its home is: set when packaging (-D), shown in
# the .deb's control file and changelog.Debian. The maintainer defaults to
# DEBFULLNAME <DEBEMAIL> from the environment, as Debian's tools take them,
# else to an address that reaches no one, which lintian rejects; without a
# homepage the control file has no Homepage field.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(default_maintainer "wvad developers <wvad@invalid>")
endif()
set(WVAD_PACKAGE_MAINTAINER "${default_maintainer}" CACHE STRING "The .deb's maintainer, as Name <address>")
set(WVAD_PACKAGE_HOMEPAGE "" CACHE STRING "The .deb's Homepage (https://...), or empty for none")
set(WVAD_DEBIAN_REVISION 1 CACHE STRING "The Debian revision of the .deb (VERSION-REVISION)")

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
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NOTICE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    DESTINATION ${WVAD_INSTALL_DOCDIR} ${component})
  # The GCC runtime DLLs come under the GPL with the runtime library
  # exception: both texts travel with them (NOTICE, 2.).
  if(MINGW)
    if(NOT EXISTS /usr/share/common-licenses/GPL-3)
      message(FATAL_ERROR "/usr/share/common-licenses/GPL-3 (base-files) is needed beside the GCC runtime DLLs")
    endif()
    install(FILES /usr/share/common-licenses/GPL-3 DESTINATION licenses RENAME GPL-3.txt ${component})
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/packaging/licenses/GCC-exception-3.1.txt DESTINATION licenses
      ${component})
  endif()
else()
  include(${CMAKE_CURRENT_LIST_DIR}/packaging/debian-docs.cmake)
endif()

set(CPACK_PACKAGE_NAME wvad)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the wvad developers")
set(CPACK_PACKAGE_CONTACT "${WVAD_PACKAGE_MAINTAINER}")
# Not the package's name first: the package list shows it beside the name.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline evaluation of the WVAD volume indicator over bar files")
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
  # A packaging of an upstream release, not a native package: VERSION-1,
  # with changelog.Debian.gz beside the upstream changelog.gz.
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${WVAD_DEBIAN_REVISION})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # wvad_VERSION-REVISION_amd64.deb
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WVAD_PACKAGE_MAINTAINER}")
  if(WVAD_PACKAGE_HOMEPAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${WVAD_PACKAGE_HOMEPAGE}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "The program loads the WVAD indicator module as the charting platform does\n"
      "and writes its plots for CSV files of price bars, as CSV, as an SVG chart\n"
      "and as a chart page. The module and the stand-in SysFuncs it runs with live\n"
      "in the private folder /usr/lib/wvad.")
  # Depends from dpkg-shlibdeps, without CPack's ldconfig scripts
  # (cmake/packaging/cpack-deb-depends.cmake).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/packaging/cpack-deb-depends.cmake)
  set(CPACK_WVAD_PRIVATE_LIBRARY_DIR ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  set(CPACK_WVAD_ELF_FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/wvad ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/libwvad.so
      ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/libSysFuncs.so)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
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
