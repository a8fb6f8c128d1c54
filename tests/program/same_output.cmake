# Runs wvad once for each entry of RUNS and
# checks that every run writes the same bytes as the first.
#   WVAD, EMULATOR, WORK as in run_case.cmake; "@WORK@" in an argument stands for WORK.
#   RUNS        runs separated by "|", arguments by ",": "a.csv|--live,a.csv"
#   OUTPUTS     optional '|'-separated files (relative to WORK) that hold a
#               run's result instead of its standard output
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
string(REPLACE "|" ";" runs "${RUNS}")
string(REPLACE "|" ";" outputs "${OUTPUTS}")
set(index 0)
set(first)
foreach(run IN LISTS runs)
  string(REPLACE "," ";" args "${run}")
  string(REPLACE "@WORK@" "${WORK}" args "${args}")
  execute_process(COMMAND ${EMULATOR} "${WVAD}" ${args} WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run ${index} (${args}) exited ${rc}: ${err}")
  endif()
  list(LENGTH outputs known)
  set(result "${WORK}/.run${index}")
  if(index LESS known)
    list(GET outputs ${index} named)
    if(NOT named STREQUAL "-")
      set(result "${WORK}/${named}")
    endif()
  endif()
  if(result STREQUAL "${WORK}/.run${index}")
    file(WRITE "${result}" "${out}")
  endif()
  if(index EQUAL 0)
    set(first "${result}")
  else()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${first}" "${result}" RESULT_VARIABLE differs)
    if(differs)
      message(FATAL_ERROR "run ${index} (${args}) differs from run 0")
    endif()
  endif()
  math(EXPR index "${index} + 1")
endforeach()
