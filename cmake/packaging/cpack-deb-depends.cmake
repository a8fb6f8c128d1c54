# Read by cpack (CPACK_PROJECT_CONFIG_FILE): the .deb's Depends, from
# dpkg-shlibdeps over the build tree's wvad, module and stand-in.
#
# CPack's own shlibdeps pass (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) would also add
# a postinst and a postrm that run ldconfig, for any library under
# /usr/lib/*; the libraries here live in a private folder that the loader
# reaches through RUNPATH, so the package needs no maintainer scripts.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(dpkg_shlibdeps dpkg-shlibdeps REQUIRED)
set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(MAKE_DIRECTORY "${work}/debian")
file(WRITE "${work}/debian/control" "")  # dpkg-shlibdeps reads it, needs nothing in it
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${dpkg_shlibdeps} --ignore-missing-info
          "-l${CPACK_WVAD_PRIVATE_LIBRARY_DIR}" -O ${CPACK_WVAD_ELF_FILES}
  WORKING_DIRECTORY "${work}"
  OUTPUT_VARIABLE shlibdeps OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_VARIABLE shlibdeps_errors
  RESULT_VARIABLE shlibdeps_result)
if(NOT shlibdeps_result EQUAL 0 OR NOT shlibdeps MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps failed on ${CPACK_WVAD_ELF_FILES}:\n${shlibdeps_errors}${shlibdeps}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
