# Tests of a cross build run under wine, in the prefix named by WINEPREFIX
# (the windows preset's build/wineprefix). Wine creates a missing prefix on
# its first start, which takes longer than a test's discovery may; so the
# prefix is made here, once, before any test is listed or run.
list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 wine_program)
get_filename_component(wine_name "${wine_program}" NAME)
if(NOT wine_name STREQUAL "wine")
  return()
endif()
set(wine_prefix "$ENV{WINEPREFIX}")
if(wine_prefix STREQUAL "")
  set(wine_prefix "$ENV{HOME}/.wine")
endif()
if(EXISTS "${wine_prefix}/system.reg")
  return()
endif()
message(STATUS "Creating the wine prefix ${wine_prefix} for the tests")
file(MAKE_DIRECTORY "${wine_prefix}")
# Without a display the first start asks nothing.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY "WINEPREFIX=${wine_prefix}" wineboot -i
  COMMAND_ECHO NONE INPUT_FILE /dev/null OUTPUT_FILE "${wine_prefix}.log" ERROR_FILE "${wine_prefix}.log"
  RESULT_VARIABLE created)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${wine_prefix}" wineserver -w)
if(NOT created EQUAL 0 OR NOT EXISTS "${wine_prefix}/system.reg")
  message(FATAL_ERROR "wineboot could not create the wine prefix ${wine_prefix} (see ${wine_prefix}.log)")
endif()
