# GoogleTest built with the cross compiler from Debian's source package.
set(WVAD_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS "${WVAD_GOOGLETEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "no GoogleTest sources in ${WVAD_GOOGLETEST_SOURCE} (Debian package googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${WVAD_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
