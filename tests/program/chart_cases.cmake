# The chart over bars that strain it: ranges a unit in the last place wide,
# flat or huge prices, times at the ends of 64-bit Unix time, a file name
# that is not UTF-8, a million bars. Each SVG is parsed as XML and its axes
# checked (check_svg_chart.py).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(chart_cases one_ulp flat_1e17 prices_1e60 time_ends million_bars)
if(NOT WIN32)
  # Windows takes arguments as UTF-16: a Latin-1 byte in a name does not reach it as such.
  list(APPEND chart_cases latin1_name)
endif()
foreach(chart_case IN LISTS chart_cases)
  add_test(NAME wvad.chart_${chart_case}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/check_svg_chart.py ${chart_case}
            ${work}/chart_${chart_case} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:wvad_program>)
  set_tests_properties(wvad.chart_${chart_case} PROPERTIES TIMEOUT 600)
endforeach()

# --digits: the golden file's values to four significant digits; bounds refused.
wvad_case(digits ARGS ${golden} --digits 4 STDOUT ${data}/golden-bars.digits4.wvad.csv)
wvad_case(digits_shortest ARGS ${golden} --digits 17 STDOUT ${data}/golden-bars.wvad.csv)
foreach(digits 0 18 x)
  wvad_case(error_digits_${digits} EXIT 2 ARGS ${golden} --digits ${digits} --out out.csv STDERR "^wvad: --digits")
endforeach()
