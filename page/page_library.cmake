# The chart page's library: the built file of the npm package pinned in
# page/package-lock.json, installed by `npm ci` into page/node_modules, copied
# beside the program with its licence notices. `wvad --html` reads both from
# there and embeds them in the page. The page's own script is joined from its
# modules by the bundler pinned beside it (WVAD_PAGE_BUNDLER, used by
# page/embed_page.cmake): without both, the library is not copied, and
# --html says it is not installed.
set(web_dir ${PROJECT_SOURCE_DIR}/page)
set(page_package ${web_dir}/node_modules/lightweight-charts)
set(page_library ${page_package}/dist/lightweight-charts.standalone.production.js)
set(page_notices ${web_dir}/THIRD-PARTY-NOTICES)
set(page_install_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/web)
# Configure again when npm ci changes what is installed.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${web_dir}/package-lock.json)

set(WVAD_PAGE_LIBRARY_FOUND FALSE)
if(EXISTS ${page_library})
  file(READ ${web_dir}/package-lock.json lock)
  string(JSON pinned GET "${lock}" packages node_modules/lightweight-charts version)
  file(READ ${page_package}/package.json installed_manifest)
  string(JSON installed GET "${installed_manifest}" version)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page_package}/package.json)
  if(installed STREQUAL pinned)
    set(WVAD_PAGE_LIBRARY_FOUND TRUE)
  else()
    message(WARNING "wvad --html: page/node_modules holds lightweight-charts ${installed}, the lock file pins "
                    "${pinned}; run: npm ci --prefix page")
  endif()
endif()

# The bundler's own binary, for the machine that builds (esbuild's package
# for it): it runs without Node.
file(GLOB page_bundlers ${web_dir}/node_modules/@esbuild/*/bin/esbuild ${web_dir}/node_modules/@esbuild/*/esbuild.exe)
set(WVAD_PAGE_BUNDLER "")
if(page_bundlers AND EXISTS ${page_library})
  list(GET page_bundlers 0 bundler)
  string(JSON bundler_pinned GET "${lock}" packages node_modules/esbuild version)
  execute_process(COMMAND ${bundler} --version OUTPUT_VARIABLE bundler_version OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE bundler_runs)
  if(NOT bundler_runs EQUAL 0)
    message(WARNING "wvad --html: the page's bundler ${bundler} does not run here; run: npm ci --prefix page")
  elseif(NOT bundler_version STREQUAL bundler_pinned)
    message(WARNING "wvad --html: page/node_modules holds esbuild ${bundler_version}, the lock file pins "
                    "${bundler_pinned}; run: npm ci --prefix page")
  else()
    set(WVAD_PAGE_BUNDLER ${bundler})
  endif()
elseif(EXISTS ${page_library})
  message(WARNING "wvad --html: the page's bundler (esbuild) is not installed in page/node_modules; the program "
                  "builds, and --html will say the library is missing. To install both: npm ci --prefix page")
endif()
if(EXISTS ${web_dir}/node_modules/esbuild/package.json)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${web_dir}/node_modules/esbuild/package.json)
endif()
if(NOT WVAD_PAGE_BUNDLER)
  set(WVAD_PAGE_LIBRARY_FOUND FALSE)
endif()

set(installed_files ${page_install_dir}/lightweight-charts.standalone.production.js
                    ${page_install_dir}/THIRD-PARTY-NOTICES)
# A copy from an earlier configure would let --html write a page this build cannot make.
if(NOT WVAD_PAGE_LIBRARY_FOUND)
  file(REMOVE ${installed_files})
endif()
# The tests of the page need to know, in their own directory.
set(WVAD_PAGE_LIBRARY_FOUND ${WVAD_PAGE_LIBRARY_FOUND} PARENT_SCOPE)
if(WVAD_PAGE_LIBRARY_FOUND)
  message(STATUS "wvad --html: lightweight-charts ${installed}, copied to ${page_install_dir}; "
                 "the page joined by esbuild ${bundler_version}")
  add_custom_command(OUTPUT ${installed_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${page_install_dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page_library} ${page_notices} ${page_install_dir}
    DEPENDS ${page_library} ${page_notices}
    COMMENT "Installing the chart page's library beside wvad"
    VERBATIM)
  add_custom_target(wvad_page_library ALL DEPENDS ${installed_files})
  add_dependencies(wvad_program wvad_page_library)
elseif(NOT EXISTS ${page_library})
  message(WARNING "wvad --html: the chart page's library is not installed (no ${page_library}); the program "
                  "builds, and --html will say the library is missing. To install it: "
                  "scripts/install-deps page && npm ci --prefix page (from npm's cache alone: npm ci --prefix page --offline)")
endif()
