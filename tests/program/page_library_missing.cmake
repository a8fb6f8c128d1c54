# wvad copied where no web/ lies beside it: --html fails before any work,
# naming what is missing, and leaves no file.
#   WVAD, MODULE, INPUT, WORK
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/bin")
file(COPY "${WVAD}" DESTINATION "${WORK}/bin")
get_filename_component(program "${WVAD}" NAME)
execute_process(COMMAND "${WORK}/bin/${program}" --module "${MODULE}" "${INPUT}" --html "${WORK}/page.html"
                        --out "${WORK}/plots.csv"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "^wvad: --html: the page library is not installed beside wvad \\(no [^\n]*web/lightweight-charts\\.standalone\\.production\\.js\\)")
  message(FATAL_ERROR "exit ${rc}, stderr: ${err}")
endif()
if(EXISTS "${WORK}/page.html" OR EXISTS "${WORK}/plots.csv")
  message(FATAL_ERROR "a failed run left an output")
endif()
