# Fails when the kernel could not be built without a C++ library: a source
# under SOURCES (the WebAssembly exports included) that includes a system
# header other than <stdint.h>, or a symbol the library LIBRARY needs from
# outside (but for the hooks that a sanitizer or stack protector adds to
# every object, and the linker's own table of position-independent code,
# which such hooks are reached through).
file(GLOB_RECURSE sources ${SOURCES}/*.h ${SOURCES}/*.cpp)
# The driver's native workers (threads/) are a library of their own.
list(FILTER sources EXCLUDE REGEX "/threads/")
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  list(FILTER includes EXCLUDE REGEX "<stdint\\.h>")
  if(includes)
    message(FATAL_ERROR "${source} includes more than <stdint.h>: ${includes}")
  endif()
endforeach()

execute_process(COMMAND ${NM} -u ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} -u ${LIBRARY} failed")
endif()
string(REGEX MATCHALL "[ \t]U [^\n]+" undefined "${listing}")
# One object of the library may need what another defines.
execute_process(COMMAND ${NM} --defined-only ${LIBRARY} OUTPUT_VARIABLE defined_listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} --defined-only ${LIBRARY} failed")
endif()
string(REGEX MATCHALL "[0-9a-f]+ [TtDdBbRrWwVv] [^\n]+" defined "${defined_listing}")
foreach(symbol IN LISTS defined)
  string(REGEX REPLACE "^[0-9a-f]+ . " "" name "${symbol}")
  list(REMOVE_ITEM undefined " U ${name}" "\tU ${name}")
endforeach()
list(FILTER undefined EXCLUDE REGEX " U (__asan|__ubsan|__tsan|__sanitizer|__stack_chk|_GLOBAL_OFFSET_TABLE_$)")
if(undefined)
  string(REPLACE ";" "\n" undefined "${undefined}")
  message(FATAL_ERROR "the kernel needs symbols from outside:\n${undefined}")
endif()
