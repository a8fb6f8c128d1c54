# The program as a person meets it once installed: file names in any script,
# and on Windows letter case, a module loaded from another folder with the
# DLLs it needs beside it, and a missing one named.

find_program(WVAD_PYTHON NAMES python3 REQUIRED)
add_test(NAME wvad.unicode_names
  COMMAND ${CMAKE_COMMAND} -DWVAD=$<TARGET_FILE:wvad_program> ${emulator} -DWORK=${work}/unicode_names
          -DGOLDEN=${golden} -DEXPECTED=${data}/golden-bars.wvad.csv -DPYTHON=${WVAD_PYTHON}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/unicode_names.cmake)
# The arguments reach wine, and the names the disk, as UTF-8.
set_tests_properties(wvad.unicode_names PROPERTIES ENVIRONMENT LC_ALL=C.UTF-8)

if(WIN32)
  # One file on a case-blind file system: refused as on Linux for equal names.
  wvad_case(error_same_output_name_in_other_case EXIT 2 ARGS --out-dir @WORK@ ${golden} ${data}/GOLDEN-Bars.csv
    STDERR "both write GOLDEN-Bars\\.wvad\\.csv")
  # The system's message names the file and has no insert left unfilled.
  wvad_case(error_not_a_module_message EXIT 2 ARGS --module ${golden} ${golden} --out out.csv
    STDERR "^wvad: cannot load module [^\n%]*golden-bars\\.csv: [^%]*golden-bars\\.csv[^%]*$")

  # The module and its DLLs in a folder of their own, away from wvad.exe.
  set(elsewhere "${work}/module elsewhere/другая папка")
  add_test(NAME wvad.module_elsewhere_setup
    COMMAND ${CMAKE_COMMAND} -DDIR=${elsewhere} "-DFILES=$<TARGET_FILE:wvad>;$<TARGET_FILE:SysFuncs>"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/copy_into.cmake)
  set_tests_properties(wvad.module_elsewhere_setup PROPERTIES FIXTURES_SETUP module_elsewhere)
  wvad_case(module_elsewhere ARGS --module ${elsewhere}/wvad.dll ${golden} STDOUT ${data}/golden-bars.wvad.csv)
  set_tests_properties(wvad.module_elsewhere PROPERTIES FIXTURES_REQUIRED module_elsewhere ENVIRONMENT LC_ALL=C.UTF-8)

  # A DLL that wvad.exe does not load itself: found beside the module that
  # needs it, and named when it is missing.
  add_library(release_helper SHARED release/helper.cpp)
  add_library(release_needs_helper SHARED release/needs_helper.cpp)
  target_link_libraries(release_needs_helper PRIVATE release_helper)
  set_target_properties(release_helper release_needs_helper PROPERTIES PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/release-dlls)
  set(together "${work}/dlls together")
  add_test(NAME wvad.dependency_beside_setup
    COMMAND ${CMAKE_COMMAND} -DDIR=${together}
            "-DFILES=$<TARGET_FILE:release_needs_helper>;$<TARGET_FILE:release_helper>"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/copy_into.cmake)
  set(alone "${work}/dll alone")
  add_test(NAME wvad.dependency_missing_setup
    COMMAND ${CMAKE_COMMAND} -DDIR=${alone} "-DFILES=$<TARGET_FILE:release_needs_helper>"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/copy_into.cmake)
  set_tests_properties(wvad.dependency_beside_setup PROPERTIES FIXTURES_SETUP dependency_beside)
  set_tests_properties(wvad.dependency_missing_setup PROPERTIES FIXTURES_SETUP dependency_missing)
  # Loaded (it has no Execute, which only a loaded module can tell).
  wvad_case(dependency_beside_module EXIT 2 ARGS --module ${together}/release_needs_helper.dll ${golden} --out out.csv
    STDERR "^wvad: module [^\n]*release_needs_helper\\.dll has no Execute")
  wvad_case(dependency_missing EXIT 2 ARGS --module ${alone}/release_needs_helper.dll ${golden} --out out.csv
    STDERR "^wvad: cannot load module [^\n]*release_needs_helper\\.dll: a DLL it needs is missing: release_helper\\.dll")
  set_tests_properties(wvad.dependency_beside_module PROPERTIES FIXTURES_REQUIRED dependency_beside)
  set_tests_properties(wvad.dependency_missing PROPERTIES FIXTURES_REQUIRED dependency_missing)
endif()
