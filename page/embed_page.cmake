# The page's own style and script, page/page.css and page/page.js, built into
# program_core as constants (program/output/page_assets.h), written again
# whenever either file changes.
set(page_assets_source ${CMAKE_CURRENT_BINARY_DIR}/page_assets.cpp)
set(page_asset_files ${PROJECT_SOURCE_DIR}/page/page.css ${PROJECT_SOURCE_DIR}/page/page.js)
set(embed_files_script ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake)
add_custom_command(OUTPUT ${page_assets_source}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${page_assets_source} -DHEADER=program/output/page_assets.h
          -DNAMESPACE=wvad "-DNAMES=kPageStyle;kPageScript" "-DFILES=${page_asset_files}" -P ${embed_files_script}
  DEPENDS ${page_asset_files} ${embed_files_script}
  COMMENT "Embedding page/page.css and page/page.js"
  VERBATIM)
target_sources(program_core PRIVATE ${page_assets_source})
