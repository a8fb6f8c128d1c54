# The packaged Linux build (preset deb): Debian's build flags, as
# dpkg-buildflags gives them to a Debian package, with every hardening
# feature (DEB_BUILD_MAINT_OPTIONS=hardening=+all: fortified functions,
# stack protector, relro and bindnow, control-flow protection). They go in
# front of the project's own flags on each command line, so that warnings
# and -ffp-contract=off keep their meaning. dpkg-buildflags runs in the
# source folder: its -ffile-prefix-map then maps that folder to ".".
option(WVAD_DEBIAN_BUILD_FLAGS "Build with dpkg-buildflags' flags and hardening=+all (the .deb)" OFF)
if(NOT WVAD_DEBIAN_BUILD_FLAGS)
  return()
endif()
find_program(DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE debian_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
string(APPEND CMAKE_CXX_FLAGS " ${debian_CPPFLAGS} ${debian_CXXFLAGS}")
foreach(kind EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${debian_LDFLAGS}")
endforeach()
message(STATUS "Debian's build flags: ${debian_CPPFLAGS} ${debian_CXXFLAGS}; linking: ${debian_LDFLAGS}")
