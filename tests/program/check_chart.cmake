# The chart file is a whole SVG document naming each plot in its legend.
cmake_minimum_required(VERSION 3.25)
file(READ "${FILE}" svg)
foreach(needed "^<svg " "</svg>\n$" ">WVAD</text>" ">WVAD Avg</text>" ">零线 \\(zero line\\)</text>"
               "Price \\(up / down\\)" "class=\"up\"" "class=\"down\"" ">2024-01</text>|>2024-01-[0-9][0-9]</text>")
  if(NOT svg MATCHES "${needed}")
    message(FATAL_ERROR "chart lacks ${needed}")
  endif()
endforeach()
