# The page's own style and script, page/page.css and the script joined from
# page/chart/main.mjs and the modules it imports, built into program_core as
# constants (program/output/page_assets.h). The modules are joined by the
# bundler page/page_library.cmake found: one classic script, run once in the
# page, its modules' code as written (no minifying, no syntax lowered).
# Without the bundler the script is empty, and --html refuses (no library
# beside wvad).
include(${PROJECT_SOURCE_DIR}/cmake/embed_assets.cmake)
set(page_script ${CMAKE_CURRENT_BINARY_DIR}/page.js)
file(GLOB page_modules CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/page/chart/*.mjs)
if(WVAD_PAGE_BUNDLER)
  add_custom_command(OUTPUT ${page_script}
    COMMAND ${WVAD_PAGE_BUNDLER} ${PROJECT_SOURCE_DIR}/page/chart/main.mjs --bundle --format=iife
            "--banner:js=\"use strict\";" --legal-comments=none --log-level=warning
            --outfile=${page_script}
    DEPENDS ${page_modules} ${WVAD_PAGE_BUNDLER}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/page
    COMMENT "Joining the chart page's modules (page/chart) into one script"
    VERBATIM)
else()
  file(WRITE ${page_script} "")
endif()
wvad_embed_files(page_assets_source HEADER program/output/page_assets.h
  NAMES kPageStyle kPageScript
  FILES ${PROJECT_SOURCE_DIR}/page/page.css ${page_script}
  COMMENT "Embedding page/page.css and the chart page's script")
target_sources(program_core PRIVATE ${page_assets_source})
