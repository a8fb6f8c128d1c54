# The chart page (--html): written beside the CSV, then opened from its file
# URL in headless Chromium by page/test/page-test.mjs (puppeteer-core).
wvad_case(error_page_of_several EXIT 2 ARGS --out-dir @WORK@ ${golden} ${sample} --html @WORK@/page.html
  STDERR "^wvad: --html draws one input")
wvad_case(error_page_is_input EXIT 2 KEEP bars.csv ARGS bars.csv --html bars.csv STDERR "bars\\.csv: is also an input")

if(NOT CMAKE_CROSSCOMPILING)
  # A program with no library beside it says so and writes nothing.
  add_test(NAME wvad.error_page_library_missing
    COMMAND ${CMAKE_COMMAND} -DWVAD=$<TARGET_FILE:wvad_program> -DMODULE=$<TARGET_FILE:wvad> -DINPUT=${golden}
            -DWORK=${work}/error_page_library_missing -P ${CMAKE_CURRENT_SOURCE_DIR}/page_library_missing.cmake)
endif()

if(NOT WVAD_PAGE_LIBRARY_FOUND)
  return()
endif()
# A bad file leaves no page; the page does not change the CSV; the same bars
# give the same page, batch or live.
wvad_case(error_page_of_bad_file EXIT 2 ARGS ${bad}/bad-number.csv --html @WORK@/page.html --out @WORK@/out.csv
  STDERR "bad-number\\.csv:3: High: not a number")
wvad_same(page_leaves_csv "${golden}|--html,@WORK@/page.html,${golden}")
wvad_same(page_batch_and_live "--html,@WORK@/a.html,${sample}|--live,--html,@WORK@/b.html,${sample}" "a.html" "b.html")
# --digits rounds the CSV only: the page keeps every digit.
wvad_same(page_ignores_digits "--html,@WORK@/a.html,${golden}|--digits,3,--html,@WORK@/b.html,${golden}" "a.html" "b.html")

wvad_case(page_notices ARGS ${golden} --html @WORK@/page.html --out @WORK@/plots.csv)
add_test(NAME wvad.page_notices_content
  COMMAND ${CMAKE_COMMAND} -DWEB=${PROJECT_SOURCE_DIR}/page -DPAGE=${work}/page_notices/page.html
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_page_notices.cmake)
set_tests_properties(wvad.page_notices PROPERTIES FIXTURES_SETUP page_notices)
set_tests_properties(wvad.page_notices_content PROPERTIES FIXTURES_REQUIRED page_notices)

find_program(NODE_PROGRAM node)
find_program(CHROMIUM_PROGRAM NAMES chromium chromium-browser)
set(page_test ${PROJECT_SOURCE_DIR}/page/test/page-test.mjs)
set(missing)
foreach(need NODE_PROGRAM CHROMIUM_PROGRAM)
  if(NOT ${need})
    list(APPEND missing ${need})
  endif()
endforeach()
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/page/node_modules/puppeteer-core/package.json)
  list(APPEND missing "page/node_modules/puppeteer-core (npm ci --prefix page)")
endif()
option(WVAD_REQUIRE_PAGE_TESTS "Fail to configure when the browser tests of the page cannot run" OFF)
if(missing)
  set(level STATUS)
  if(WVAD_REQUIRE_PAGE_TESTS)
    set(level FATAL_ERROR)
  endif()
  message(${level} "wvad --html: the browser tests need ${missing}; scripts/test-page installs them")
  return()
endif()

# Daily bars, intraday bars as Unix seconds, and the bundled sample.
foreach(case "golden|${golden}" "unix|${data}/times-unix.csv" "sample|${sample}")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 input)
  wvad_case(page_${name} ARGS ${input} --html @WORK@/page.html --out @WORK@/plots.csv)
  add_test(NAME wvad.page_${name}_in_browser
    COMMAND ${NODE_PROGRAM} ${page_test} --chromium ${CHROMIUM_PROGRAM} --page ${work}/page_${name}/page.html
            --bars ${input} --plots ${work}/page_${name}/plots.csv --screenshot ${work}/page_${name}/page.png)
  set_tests_properties(wvad.page_${name} PROPERTIES FIXTURES_SETUP page_${name} LABELS page)
  set_tests_properties(wvad.page_${name}_in_browser PROPERTIES FIXTURES_REQUIRED page_${name} LABELS page TIMEOUT 180)
endforeach()

# A million bars: the page opens, draws and holds the CSV's values. Labelled
# long (scripts/test-long); the figures of its speed are in the README.
set(million ${work}/page_million_bars)
add_test(NAME wvad.page_million_bars
  COMMAND ${NODE_PROGRAM} ${PROJECT_SOURCE_DIR}/page/test/make-bars.mjs 1000000 ${million}/bars.csv)
wvad_case(page_million ARGS ${million}/bars.csv --html @WORK@/page.html --out @WORK@/plots.csv)
add_test(NAME wvad.page_million_in_browser
  COMMAND ${NODE_PROGRAM} ${page_test} --chromium ${CHROMIUM_PROGRAM} --page ${work}/page_million/page.html
          --bars ${million}/bars.csv --plots ${work}/page_million/plots.csv)
set_tests_properties(wvad.page_million_bars PROPERTIES FIXTURES_SETUP page_million_bars LABELS long)
set_tests_properties(wvad.page_million PROPERTIES FIXTURES_REQUIRED page_million_bars FIXTURES_SETUP page_million
  LABELS long)
set_tests_properties(wvad.page_million_in_browser PROPERTIES FIXTURES_REQUIRED page_million LABELS long TIMEOUT 600)
