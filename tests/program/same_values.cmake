# Runs wvad on a bar file and on its plain twin and checks that the value
# columns agree byte for byte: the shortest text that reads back to a double
# is one text per double, so equal text is equal bits. The time column is
# left out, since it echoes each file's own way of writing the time.
#   WVAD, EMULATOR, WORK as in run_case.cmake
#   ARGS        arguments for the shaped file, a ;-list
#   PLAIN       the same bars written plainly
#   STDERR      regular expression the shaped run's standard error must match (optional)
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
function(values_of out_var err_var)
  execute_process(COMMAND ${EMULATOR} "${WVAD}" ${ARGN} WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "wvad ${ARGN} exited ${rc}: ${err}")
  endif()
  string(REGEX REPLACE "(^|\n)[^,\n]*," "\\1" values "${out}")
  set(${out_var} "${values}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

values_of(plain plain_err "${PLAIN}")
values_of(shaped shaped_err ${ARGS})
if(plain STREQUAL "")
  message(FATAL_ERROR "no values from ${PLAIN}")
endif()
if(NOT shaped STREQUAL plain)
  message(FATAL_ERROR "values differ from ${PLAIN}'s:\n${shaped}\n--- plain:\n${plain}")
endif()
if(DEFINED STDERR AND NOT shaped_err MATCHES "${STDERR}")
  message(FATAL_ERROR "stderr does not match '${STDERR}':\n${shaped_err}")
endif()
