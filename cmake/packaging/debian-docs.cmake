# The .deb's documentation, as Debian's policy asks for it: the
# machine-readable copyright file (uncompressed), the upstream changelog as
# changelog.gz with changelog.Debian.gz beside it, the user's pages from
# docs/ gzipped (-9n: no name, no time, the same bytes on every build), and
# the manual page written from wvad --help. The developer's README, the
# other docs/ pages and LICENSE (its text is in copyright) are not shipped.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${WVAD_INSTALL_DOCDIR} ${component})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION share/lintian/overrides RENAME wvad
  ${component})

find_program(GZIP_PROGRAM gzip)
find_package(Python3 COMPONENTS Interpreter)
find_program(HELP2MAN_PROGRAM help2man)
if(NOT GZIP_PROGRAM OR NOT Python3_Interpreter_FOUND OR NOT HELP2MAN_PROGRAM)
  message(STATUS "gzip, python3 or help2man not found: no documentation for the .deb (scripts/install-deps packages)")
  return()
endif()

set(doc ${PROJECT_BINARY_DIR}/doc)
set(compressed "")
# Gzips SOURCE into the build's doc/ as NAME.gz, installed in the doc folder.
function(wvad_debian_doc source name)
  add_custom_command(OUTPUT ${doc}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${doc}/${name}
    COMMAND ${GZIP_PROGRAM} -9nf ${doc}/${name}
    DEPENDS ${source} VERBATIM)
  install(FILES ${doc}/${name}.gz DESTINATION ${WVAD_INSTALL_DOCDIR} ${component})
  set(compressed ${compressed} ${doc}/${name}.gz PARENT_SCOPE)
endfunction()

wvad_debian_doc(${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog)
foreach(page program input-formats outputs output-set)
  wvad_debian_doc(${PROJECT_SOURCE_DIR}/docs/${page}.md ${page}.md)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/docs/chart.png ${PROJECT_SOURCE_DIR}/docs/page.png
  DESTINATION ${WVAD_INSTALL_DOCDIR} ${component})  # shown by outputs.md

# changelog.Debian: one entry for this packaging, dated as the release in
# CHANGELOG.md ("## 1.0.0 — 2026-12-23"), so that it does not change
# from one build to the next.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release_heading ENCODING UTF-8 REGEX "^## ${PROJECT_VERSION} ")
if(NOT release_heading MATCHES "([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])")
  message(FATAL_ERROR "CHANGELOG.md has no heading \"## ${PROJECT_VERSION} — YYYY-MM-DD\" to date changelog.Debian")
endif()
set(release_day "${CMAKE_MATCH_1}")
execute_process(COMMAND date -u -R -d "${release_day} 12:00:00"
  OUTPUT_VARIABLE release_date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND date -u +%s -d "${release_day} 12:00:00"
  OUTPUT_VARIABLE release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${doc}/changelog.Debian.in
  "wvad (${PROJECT_VERSION}-${WVAD_DEBIAN_REVISION}) unstable; urgency=medium\n\n"
  "  * Package of the upstream release ${PROJECT_VERSION}.\n\n"
  " -- ${WVAD_PACKAGE_MAINTAINER}  ${release_date}\n")
configure_file(${doc}/changelog.Debian.in ${doc}/changelog.Debian.txt COPYONLY)  # rebuilt only on change
wvad_debian_doc(${doc}/changelog.Debian.txt changelog.Debian)

# The manual page, from wvad --help (cmake/packaging/write_manual.py),
# dated as the release (help2man reads SOURCE_DATE_EPOCH), not the build.
set(man ${PROJECT_BINARY_DIR}/man/wvad.1.gz)
add_custom_command(OUTPUT ${man}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${release_epoch}
          ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/write_manual.py $<TARGET_FILE:wvad_program>
          "evaluate the WVAD indicator module over price bars" ${man}
  DEPENDS wvad_program wvad ${CMAKE_CURRENT_LIST_DIR}/write_manual.py
  COMMENT "Writing the manual page from wvad --help" VERBATIM)
install(FILES ${man} DESTINATION share/man/man1 ${component})
add_custom_target(wvad_debian_docs ALL DEPENDS ${man} ${compressed})
