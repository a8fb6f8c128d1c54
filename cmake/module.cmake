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
if(WIN32)
  target_sources(wvad_module PRIVATE entry/load_handler.cpp)
endif()
target_include_directories(wvad_module PUBLIC ${PROJECT_SOURCE_DIR})

add_library(wvad SHARED $<TARGET_OBJECTS:wvad_module>)
target_link_libraries(wvad PRIVATE SysFuncs)
if(WIN32)
  set_target_properties(wvad PROPERTIES PREFIX "")  # wvad.dll, as the host looks for it
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # Execute is the one symbol of the module's own that the host may see; the
  # version script hides the rest, the standard library's instances included.
  target_link_options(wvad PRIVATE
    "LINKER:--version-script=${PROJECT_SOURCE_DIR}/entry/exports.map"
    "LINKER:--no-undefined")
  set_target_properties(wvad PROPERTIES LINK_DEPENDS ${PROJECT_SOURCE_DIR}/entry/exports.map)
endif()
