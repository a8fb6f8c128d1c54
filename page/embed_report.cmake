# The market report's own style and script, page/report.css and
# page/report.js, built into program_core as constants
# (program/output/report_assets.h).
include(${PROJECT_SOURCE_DIR}/cmake/embed_assets.cmake)
wvad_embed_files(report_assets_source HEADER program/output/report_assets.h
  NAMES kReportStyle kReportScript
  FILES ${PROJECT_SOURCE_DIR}/page/report.css ${PROJECT_SOURCE_DIR}/page/report.js
  COMMENT "Embedding page/report.css and page/report.js")
target_sources(program_core PRIVATE ${report_assets_source})
