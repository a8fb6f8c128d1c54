# The page's own style and script, page/page.css and page/page.js, built into
# program_core as constants (program/output/page_assets.h).
include(${PROJECT_SOURCE_DIR}/cmake/embed_assets.cmake)
wvad_embed_files(page_assets_source HEADER program/output/page_assets.h
  NAMES kPageStyle kPageScript
  FILES ${PROJECT_SOURCE_DIR}/page/page.css ${PROJECT_SOURCE_DIR}/page/page.js
  COMMENT "Embedding page/page.css and page/page.js")
target_sources(program_core PRIVATE ${page_assets_source})
