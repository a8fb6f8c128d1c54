# What wvad writes, part by part: the CSV writer, the chart's scales, time
# ticks, pixel columns, SVG text, the SVG of an intraday file and the report.
add_executable(output_tests output_test.cpp shortest_text_test.cpp chart_scales_test.cpp svg_chart_test.cpp report_test.cpp
  shown_name_test.cpp)
target_link_libraries(output_tests PRIVATE program_core wvad_module test_support GTest::gtest_main)
gtest_discover_tests(output_tests DISCOVERY_MODE PRE_TEST)
