# Fails unless the module's dynamic symbol table defines Execute and nothing else.
execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX REPLACE "[^\n]* [A-Za-z] " "" names "${symbols}")
string(STRIP "${names}" names)
if(NOT names STREQUAL "Execute")
  message(FATAL_ERROR "${MODULE} exports more than Execute:\n${symbols}")
endif()
message(STATUS "${MODULE} exports: ${names}")
