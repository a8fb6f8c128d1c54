# The module: one object library that the shared library is linked from and
# that unit tests may link directly.
add_library(wvad_module OBJECT
  entry/execute.cpp
  indicator/wvad.cpp
  runtime/average_fc.cpp
  runtime/offset_accessors.cpp
  runtime/record.cpp
  runtime/series.cpp
  runtime/sum_fc.cpp)
target_include_directories(wvad_module PUBLIC ${PROJECT_SOURCE_DIR})

add_library(wvad SHARED $<TARGET_OBJECTS:wvad_module>)
# The platform builds its plug-ins against its own SysFuncs import library;
# without one the module links the stand-in built here.
set(WVAD_SYSFUNCS_IMPORT_LIBRARY "" CACHE FILEPATH
    "SysFuncs import library to link the module against instead of the stand-in")
if(WVAD_SYSFUNCS_IMPORT_LIBRARY)
  if(NOT EXISTS "${WVAD_SYSFUNCS_IMPORT_LIBRARY}")
    message(FATAL_ERROR "WVAD_SYSFUNCS_IMPORT_LIBRARY: no such file: ${WVAD_SYSFUNCS_IMPORT_LIBRARY}")
  endif()
  target_link_libraries(wvad PRIVATE "${WVAD_SYSFUNCS_IMPORT_LIBRARY}")
else()
  target_link_libraries(wvad PRIVATE SysFuncs)
endif()
if(WIN32)
  # The load handler belongs to the DLL alone, not to programs linking the objects.
  target_sources(wvad PRIVATE entry/load_handler.cpp)
  set_target_properties(wvad PROPERTIES PREFIX "")  # wvad.dll, as the host looks for it
  wvad_windows_resources(wvad "WVAD volume indicator module")
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # Execute is the one symbol of the module's own that the host may see; the
  # version script hides the rest, the standard library's instances included.
  target_link_options(wvad PRIVATE
    "LINKER:--version-script=${PROJECT_SOURCE_DIR}/entry/exports.map"
    "LINKER:--no-undefined")
  set_target_properties(wvad PROPERTIES LINK_DEPENDS ${PROJECT_SOURCE_DIR}/entry/exports.map)
endif()
