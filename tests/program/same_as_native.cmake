# Runs a cross-built wvad and the native build's on the same arguments and
# fails unless both write the same bytes to standard output and error.
#   WVAD, EMULATOR, WORK as in run_case.cmake
#   NATIVE      the native build's wvad
#   ARGS        arguments, a ;-list
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${EMULATOR} "${WVAD}" ${ARGS} WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
execute_process(COMMAND "${NATIVE}" ${ARGS} WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE native_rc OUTPUT_VARIABLE native_out ERROR_VARIABLE native_err)
if(NOT rc STREQUAL native_rc)
  message(FATAL_ERROR "exit ${rc}, the native build's ${native_rc}\nstderr: ${err}")
endif()
foreach(stream out err)
  if(NOT "${${stream}}" STREQUAL "${native_${stream}}")
    file(WRITE "${WORK}/cross.std${stream}" "${${stream}}")
    file(WRITE "${WORK}/native.std${stream}" "${native_${stream}}")
    message(FATAL_ERROR "std${stream} differs from the native build's: see ${WORK}/cross.std${stream} "
                        "and ${WORK}/native.std${stream}")
  endif()
endforeach()
string(LENGTH "${out}" bytes)
message(STATUS "identical: ${bytes} bytes of output, stderr: ${err}")
