# The outputs of a run: all of them or none, whatever the target and however
# the run ends; the module's faults reported per input.

# Modules whose Execute throws: a std::exception, and an int.
foreach(kind standard non_standard)
  add_library(throwing_module_${kind} MODULE throwing_module.cpp)
  target_include_directories(throwing_module_${kind} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(throwing_module_${kind} PROPERTIES PREFIX "")
  if(kind STREQUAL "non_standard")
    target_compile_definitions(throwing_module_${kind} PRIVATE THROW_NON_STANDARD)
  endif()
endforeach()
set(two_inputs ${golden} ${data}/golden-bars-semicolon.csv)
wvad_case(module_throws EXIT 2 ARGS --module $<TARGET_FILE:throwing_module_standard> --jobs 2
  --out-dir @WORK@/out ${two_inputs}
  STDERR "^wvad: [^\n]*golden-bars\\.csv: the module failed: the module's own fault\nwvad: [^\n]*golden-bars-semicolon\\.csv: the module failed: the module's own fault\n$")
wvad_case(module_throws_non_standard EXIT 2 ARGS --module $<TARGET_FILE:throwing_module_non_standard> --jobs 2
  --out-dir @WORK@/out ${two_inputs}
  STDERR "^wvad: [^\n]*golden-bars\\.csv: the module failed with an exception that is not a std::exception\nwvad: [^\n]*golden-bars-semicolon\\.csv: the module failed with[^\n]*\n$")

# What is refused before anything is written, on every platform.
wvad_case(two_outputs_one_file EXIT 2 ARGS ${golden} --out x.svg --chart x.svg STDERR "x\\.svg: two outputs")
wvad_case(chart_not_svg EXIT 2 ARGS ${golden} --chart x.png STDERR "--chart x\\.png: [^\n]*ending in \\.svg")
wvad_case(folder_without_out_dir EXIT 2 ARGS ${data} STDERR "is a directory. give --out-dir")
wvad_case(many_one_bad_nothing_left EXIT 2 ARGS --jobs 2 --chart --out-dir @WORK@/out ${golden}
  ${data}/golden-bars-semicolon.csv ${bad}/high-below-low.csv ${sample} STDERR "high-below-low\\.csv:2:")
# Written where asked: standard output for "-", NAME.svg beside each output.
wvad_case(out_dash ARGS ${golden} --out - STDOUT ${data}/golden-bars.wvad.csv)
wvad_case(chart_beside_each_output ARGS --chart --out-dir @WORK@/out ${two_inputs})
add_test(NAME wvad.chart_beside_each_output_content
  COMMAND ${CMAKE_COMMAND} -DFILE=${work}/chart_beside_each_output/out/golden-bars-semicolon.svg
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_chart.cmake)
set_tests_properties(wvad.chart_beside_each_output_content PROPERTIES DEPENDS wvad.chart_beside_each_output)
wvad_same(folder_as_input "--out-dir,@WORK@/out,${data}|${golden}" "out/golden-bars.wvad.csv" "-")

# Targets of every kind, failures at every point and interrupts, through
# child processes: POSIX only.
find_package(Python3 COMPONENTS Interpreter)
if(NOT WIN32 AND Python3_Interpreter_FOUND)
  set(output_cases ${CMAKE_CURRENT_SOURCE_DIR}/output_cases.py)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${output_cases} --list OUTPUT_VARIABLE names
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${output_cases})
  string(REPLACE "\n" ";" names "${names}")
  foreach(name IN LISTS names)
    add_test(NAME wvad.outputs.${name}
      COMMAND ${Python3_EXECUTABLE} ${output_cases} --wvad $<TARGET_FILE:wvad_program> --data ${data}
              --work ${work}/outputs ${name})
    set_tests_properties(wvad.outputs.${name} PROPERTIES SKIP_RETURN_CODE 77)
  endforeach()
endif()

# Many files on many threads writing one output set: ThreadSanitizer runs these too.
set_tests_properties(wvad.many_one_bad_nothing_left wvad.chart_beside_each_output wvad.module_throws
  PROPERTIES LABELS concurrency)
if(TARGET wvad_program AND TEST wvad.outputs.fails_at_one_input_of_many)
  set_tests_properties(wvad.outputs.fails_at_one_input_of_many wvad.outputs.interrupt_removes_everything
    PROPERTIES LABELS concurrency)
endif()
