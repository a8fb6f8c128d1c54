# Input, --out and --chart named in scripts beyond any one code page, and
# --out-dir outputs named after such inputs: each read or written under its
# own name, the chart well-formed XML with the name in its title, and no
# temporary file left behind.
#   WVAD, EMULATOR, WORK as in run_case.cmake
#   GOLDEN      bar file and EXPECTED its plots
#   PYTHON      python3, to parse the chart as XML
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(inputs "日线.csv" "Дневные.csv" "données.csv")
foreach(input IN LISTS inputs)
  configure_file("${GOLDEN}" "${WORK}/${input}" COPYONLY)
endforeach()

function(run)
  execute_process(COMMAND ${EMULATOR} "${WVAD}" ${ARGN} WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "wvad ${ARGN}: exit ${rc}\n${err}")
  endif()
endfunction()

function(expect_plots file)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${file}" "${EXPECTED}" RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${file} is missing or differs from ${EXPECTED}")
  endif()
endfunction()

run("日线.csv" --out "结果.csv" --chart "图表.svg")
expect_plots("结果.csv")
execute_process(COMMAND "${PYTHON}" -c "import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])" "${WORK}/图表.svg"
  RESULT_VARIABLE malformed ERROR_VARIABLE why)
if(malformed)
  message(FATAL_ERROR "图表.svg is not well-formed XML: ${why}")
endif()
file(READ "${WORK}/图表.svg" svg)
if(NOT svg MATCHES "日线\\.csv")
  message(FATAL_ERROR "the chart's title lacks the input's name 日线.csv")
endif()

run(--out-dir "出力 résultats" ${inputs})
foreach(input IN LISTS inputs)
  string(REGEX REPLACE "\\.csv$" ".wvad.csv" output "${input}")
  expect_plots("出力 résultats/${output}")
endforeach()

file(GLOB_RECURSE temporary RELATIVE "${WORK}" "${WORK}/.*")
if(temporary)
  message(FATAL_ERROR "temporary files left: ${temporary}")
endif()
