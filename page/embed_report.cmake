# The market report's own style and script, page/report.css and
# page/report.js, built into program_core as constants
# (program/output/report_assets.h), written again whenever either changes.
set(report_assets_source ${CMAKE_CURRENT_BINARY_DIR}/report_assets.cpp)
set(report_asset_files ${PROJECT_SOURCE_DIR}/page/report.css ${PROJECT_SOURCE_DIR}/page/report.js)
set(embed_files_script ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake)
add_custom_command(OUTPUT ${report_assets_source}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${report_assets_source} -DHEADER=program/output/report_assets.h
          -DNAMESPACE=wvad "-DNAMES=kReportStyle;kReportScript" "-DFILES=${report_asset_files}" -P ${embed_files_script}
  DEPENDS ${report_asset_files} ${embed_files_script}
  COMMENT "Embedding page/report.css and page/report.js"
  VERBATIM)
target_sources(program_core PRIVATE ${report_assets_source})
