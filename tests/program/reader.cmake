# The reader: bar files in the shapes tools export, each giving the plain
# file's values to the bit, and the refusals, each one line naming the file,
# the line and what to do.
set(shapes ${data}/shapes)
set(plain ${shapes}/plain.csv)

function(wvad_same_values name)
  cmake_parse_arguments(PARSE_ARGV 1 case "" "STDERR" "ARGS")
  string(REPLACE ";" "\\;" args "${case_ARGS}")
  set(defines -DWVAD=$<TARGET_FILE:wvad_program> ${emulator} -DWORK=${work}/${name} "-DARGS=${args}" -DPLAIN=${plain})
  if(DEFINED case_STDERR)
    list(APPEND defines "-DSTDERR=${case_STDERR}")
  endif()
  add_test(NAME wvad.${name} COMMAND ${CMAKE_COMMAND} ${defines} -P ${CMAKE_CURRENT_SOURCE_DIR}/same_values.cmake)
endfunction()

# Each shape, quiet unless the file gives cause for a note.
wvad_same_values(shape_chinese_utf8 ARGS ${shapes}/zh-utf8.csv STDERR "^$")
wvad_same_values(shape_chinese_gbk ARGS ${shapes}/zh-gbk.csv STDERR "^$")
wvad_same_values(shape_utf16_spreadsheet ARGS ${shapes}/spreadsheet-utf16.txt STDERR "^$")
wvad_same_values(shape_terminal_title_and_source ARGS ${shapes}/terminal-tdx.txt
  STDERR "^wvad: [^\n]*terminal-tdx\\.txt:15: note: the last line \"数据来源:通达信\" has no separator. read as a note, not as a bar\n$")
wvad_same_values(shape_terminal_angle_brackets ARGS ${shapes}/terminal-mt.csv STDERR "^$")
wvad_same_values(shape_data_site ARGS ${shapes}/datasite.csv
  STDERR "datasite\\.csv: note: the rows are newest first[^\n]*\nwvad: [^\n]*datasite\\.csv:6: note: 2 rows without prices or volume")
wvad_same_values(shape_headerless_by_position
  ARGS --columns time=1,open=2,high=3,low=4,close=5,volume=6 ${shapes}/exchange-headerless.csv STDERR "^$")
wvad_same_values(shape_newest_first ARGS ${shapes}/newest-first.csv STDERR "note: the rows are newest first")
wvad_same_values(shape_compact_dates ARGS ${shapes}/compact-dates.csv STDERR "^$")
wvad_same_values(shape_unix_milliseconds ARGS ${shapes}/unix-ms.csv STDERR "^$")
wvad_same_values(shape_german_day_first
  ARGS --columns date=Datum,open=Eroeffnung,high=Hoch,low=Tief,close=Schluss,volume=Volumen ${shapes}/german.csv
  STDERR "^$")
if(NOT CMAKE_CROSSCOMPILING)  # a Windows command line carries its code page, not UTF-8
  wvad_same_values(shape_columns_named_in_chinese ARGS --columns close=收盘,volume=成交量 ${shapes}/zh-utf8.csv
    STDERR "^$")
endif()
wvad_same_values(shape_month_first_am_pm ARGS --date-order mdy ${shapes}/us-ampm.csv STDERR "^$")
wvad_same_values(shape_time_zones ARGS ${shapes}/zones.csv STDERR "^$")
wvad_same_values(shape_cr_line_ends ARGS ${shapes}/cr-only.csv STDERR "^$")
wvad_same_values(shape_tick_volume ARGS ${shapes}/tick-volume.csv STDERR "^$")
wvad_same_values(shape_time_chosen ARGS --columns time=Datetime ${shapes}/date-and-datetime.csv STDERR "^$")

# Standard input is read when no file is named and bars are piped in.
wvad_case(no_file_reads_piped_bars STDIN ${golden} STDOUT ${data}/golden-bars.wvad.csv STDERR "^$")

# --verbose: how the file was read and what the evaluation did.
wvad_case(verbose_tells_how ARGS --verbose ${shapes}/terminal-tdx.txt
  STDERR "terminal-tdx\\.txt: GBK [^\n]*separator tab[^\n]*header on line 2 \\(line 1 skipped\\). time \"日期\" as YYYY/MM/DD[^\n]*12 bars[^\n]*\nwvad: [^\n]*evaluated 12 bars in 1 call of Execute. warm-up: the first values read up to 23 bars")

# Warnings: the run goes on, and says what to look at.
wvad_case(warn_odd_parameter ARGS --sum 0.5 ${golden} --out @WORK@/out.csv
  STDERR "^wvad: warning: --sum 0\\.5: [^\n]*not meaningful")
wvad_case(warn_zero_volume_and_outside ARGS ${data}/bad/zero-volume.csv --out @WORK@/out.csv
  STDERR "zero-volume\\.csv:3: warning: 1 bar has Open or Close outside \\[Low, High\\][^\n]*\nwvad: [^\n]*zero-volume\\.csv: warning: every bar has zero volume[^\n]*--columns volume=NAME")

# Refusals (name|arguments|message): exit 2, one line, nothing written and an existing output kept.
set(reader_refusals
  "ambiguous_date_order|${shapes}/us-ampm.csv|us-ampm\\.csv:2: Datetime: \"01/02/2024 10:00 AM\" could be day-first or month-first and no row of the file decides. give --date-order dmy or --date-order mdy"
  "mixed_date_order|${data}/bad/mixed-order.csv|mixed-order\\.csv:3: Date: \"01/14/2024\" has its month first, but line 2 \"13/01/2024\" has its day first. the file mixes date orders"
  "forced_order_contradicted|--date-order mdy ${data}/bad/mixed-order.csv|mixed-order\\.csv:2: Date: \"13/01/2024\" is not a month-first date \\(--date-order mdy\\)"
  "gbk_forced_as_utf8|--encoding utf-8 ${shapes}/zh-gbk.csv|zh-gbk\\.csv:1: not valid UTF-8 text \\(GBK\\?\\): byte \\\\xC8 at column 1. give the file's encoding with --encoding"
  "columns_missing_name|--columns volume=Umsatz ${plain}|plain\\.csv:1: no column named by --columns volume=Umsatz in the header"
  "columns_missing_position|--columns time=1,open=2,high=3,low=4,close=5,volume=9 ${shapes}/exchange-headerless.csv|exchange-headerless\\.csv:1: --columns volume=9: the line has only 7 fields"
  "columns_incomplete_positions|--columns time=1,open=2 ${shapes}/exchange-headerless.csv|exchange-headerless\\.csv:1: --columns gives no position for high low close volume"
  "headerless_without_columns|${shapes}/exchange-headerless.csv|exchange-headerless\\.csv:1: header lacks the column\\(s\\) Date Open High Low Close Volume [^\n]*without a header, give the columns' positions, e.g. --columns time=1,open=2,high=3,low=4,close=5,volume=6"
  "columns_unknown_role|--columns vol=6 ${plain}|--columns: unknown role \"vol\" in \"vol=6\" \\(roles: date, time, open, high, low, close, volume\\)"
  "two_time_columns|${shapes}/date-and-datetime.csv|date-and-datetime\\.csv:1: columns \"Date\" and \"Datetime\" could both be the time. choose one with --columns time=Datetime"
  "some_fields_missing|${data}/bad/some-missing.csv|some-missing\\.csv:3: Volume: no value \\(\"null\"\\) while the row has other values. fill it in or delete the row"
  "mixed_decimal_marks|${data}/bad/mixed-marks.csv|mixed-marks\\.csv:3: Open: \"1\\.25\" has '\\.' as its decimal mark, but line 2 writes \"1,5\" with ','. the file mixes decimal marks"
  "thousands_not_by_three|${data}/bad/bad-grouping.csv|bad-grouping\\.csv:2: Volume: not a number: \"1,87,0906\""
  "plus_minus|${data}/bad/plus-minus.csv|plus-minus\\.csv:2: Open: not a number: \"\\+-1\""
  "binary_after_good_rows|${data}/bad/binary-late.csv|binary-late\\.csv:3: binary data: byte \"\\\\x00\" at column 16. not a text file\\?"
  "jobs_zero|--jobs 0 ${plain}|--jobs 0: give 1 or more inputs at once"
  "live_zero|--live 0 ${plain}|--live 0: give from 1 to 1000000 ticks per bar"
  "live_too_many|--live 1000001 ${plain}|--live 1000001: give from 1 to 1000000 ticks per bar"
  "warm_up_too_long|--avg 20000000 ${plain}|--avg 2e\\+07: too long. the warm-up would read that many bars for every bar"
  "sample_with_file|--sample ${plain}|--sample evaluates the bundled sample. give it without input files")
foreach(refusal IN LISTS reader_refusals)
  string(REPLACE "|" ";" parts "${refusal}")
  list(GET parts 0 name)
  list(GET parts 1 args)
  list(GET parts 2 message)
  separate_arguments(args UNIX_COMMAND "${args}")
  wvad_case(refuse_${name} EXIT 2 ARGS ${args} --out @WORK@/out.csv --chart @WORK@/chart.svg KEEP out.csv
    STDERR "^wvad: ([^\n]*/)?${message}[^\n]*\n$")
endforeach()

# Reading is checked as the bytes arrive: an endless stream of zero bytes is
# refused at once, a read error is an error.
if(NOT CMAKE_CROSSCOMPILING)
  wvad_case(refuse_endless_binary EXIT 2 ARGS /dev/zero --out @WORK@/out.csv
    STDERR "^wvad: /dev/zero:1: binary data: byte \"\\\\x00\" at column 1. not a text file\\?")
  wvad_case(refuse_read_error EXIT 2 ARGS /proc/self/mem --out @WORK@/out.csv
    STDERR "^wvad: /proc/self/mem: cannot read: Input/output error\n$")
  add_test(NAME wvad.refuse_directory_as_standard_input
    COMMAND sh -c "$<TARGET_FILE:wvad_program> < / || exit $(($? - 2))")
  set_tests_properties(wvad.refuse_directory_as_standard_input PROPERTIES
    PASS_REGULAR_EXPRESSION "^wvad: <stdin>: cannot read standard input: Is a directory\n$")
endif()

# With no file and a person at the terminal, the sample, with a note.
find_program(SCRIPT_PROGRAM script)
if(SCRIPT_PROGRAM AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME wvad.no_file_at_a_terminal_evaluates_the_sample
    COMMAND ${SCRIPT_PROGRAM} -qec "$<TARGET_FILE:wvad_program>" /dev/null)
  set_tests_properties(wvad.no_file_at_a_terminal_evaluates_the_sample PROPERTIES
    PASS_REGULAR_EXPRESSION "^wvad: note: no input file. evaluating the bundled sample \\(synthetic daily bars\\)")
endif()
