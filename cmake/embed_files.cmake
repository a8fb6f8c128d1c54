# Writes a C++ source that holds files' bytes as std::string_view constants.
# Usage: cmake -DOUTPUT=<.cpp> -DHEADER=<header declaring them> "-DNAMES=<name;...>" "-DFILES=<file;...>"
#        [-DNAMESPACE=<namespace the header declares them in>] -P embed_files.cmake
# Each byte is written as a character literal: no content can end a string
# early or meet a compiler's limit on the length of a string literal.
foreach(required OUTPUT HEADER NAMES FILES)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "embed_files.cmake: -D${required}= is missing")
  endif()
endforeach()
list(LENGTH NAMES name_count)
list(LENGTH FILES file_count)
if(NOT name_count EQUAL file_count)
  message(FATAL_ERROR "embed_files.cmake: ${name_count} names for ${file_count} files")
endif()

string(REPEAT "[0-9a-f][0-9a-f]" 16 line_of_bytes)
list(JOIN FILES ", " sources)
set(text "// Written by cmake/embed_files.cmake from ${sources}: edit those.\n#include \"${HEADER}\"\n")
if(NAMESPACE)
  string(APPEND text "\nnamespace ${NAMESPACE} {\n")
endif()
math(EXPR last "${name_count} - 1")
foreach(index RANGE ${last})
  list(GET NAMES ${index} name)
  list(GET FILES ${index} file)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "${line_of_bytes}" "\\0\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  # The closing '\0' keeps an empty file's array from being empty.
  string(APPEND text "\nnamespace {\nconstexpr char ${name}Bytes[] = {\n${bytes}'\\0'};\n}  // namespace\n"
                     "const std::string_view ${name}{${name}Bytes, sizeof ${name}Bytes - 1};\n")
endforeach()
if(NAMESPACE)
  string(APPEND text "\n}  // namespace ${NAMESPACE}\n")
endif()
file(WRITE ${OUTPUT} "${text}")
