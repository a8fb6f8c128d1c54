# wvad_embed_files(OUTPUT_VAR HEADER header NAMES name... FILES file... [DEPENDS target...] COMMENT text)
# Adds a custom command writing a C++ source (in the current binary folder)
# that holds `FILES` as the std::string_view constants `NAMES` in namespace
# wvad, declared by `HEADER`; written again whenever a file changes. The
# source's path is set in OUTPUT_VAR.
function(wvad_embed_files output_var)
  cmake_parse_arguments(PARSE_ARGV 1 embed "" "HEADER;COMMENT" "NAMES;FILES;DEPENDS")
  get_filename_component(stem ${embed_HEADER} NAME_WE)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${stem}.cpp)
  set(script ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake)
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${source} -DHEADER=${embed_HEADER} -DNAMESPACE=wvad
            "-DNAMES=${embed_NAMES}" "-DFILES=${embed_FILES}" -P ${script}
    DEPENDS ${embed_FILES} ${embed_DEPENDS} ${script}
    COMMENT "${embed_COMMENT}"
    VERBATIM)
  set(${output_var} ${source} PARENT_SCOPE)
endfunction()
