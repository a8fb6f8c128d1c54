# Fails unless the DLL's export table names Execute and nothing else, and its
# import table names every DLL in IMPORTS (the shared C++ runtime among them:
# a runtime linked statically into the DLL would not appear there).
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${MODULE}
  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${MODULE}")
endif()

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${headers}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${table}")
set(names "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${entry}")
  list(APPEND names "${name}")
endforeach()
if(NOT names STREQUAL "Execute")
  message(FATAL_ERROR "${MODULE} must export Execute alone; it exports: ${names}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imported "${headers}")
string(REPLACE "DLL Name: " "" imported "${imported}")
foreach(dll IN LISTS IMPORTS)
  if(NOT dll IN_LIST imported)
    message(FATAL_ERROR "${MODULE} does not import ${dll}; it imports: ${imported}")
  endif()
endforeach()
message(STATUS "${MODULE} exports: ${names}; imports: ${imported}")
