# Cross build for 64-bit Windows with Debian's mingw-w64 toolchain. The posix
# threading variant is the one whose libstdc++ has std::thread and std::mutex;
# its runtime DLLs are copied beside the programs (cmake/windows.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WVAD_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${WVAD_MINGW_TRIPLE}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${WVAD_MINGW_TRIPLE}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${WVAD_MINGW_TRIPLE}-windres)
find_program(CMAKE_OBJDUMP NAMES ${WVAD_MINGW_TRIPLE}-objdump)
find_program(CMAKE_STRIP NAMES ${WVAD_MINGW_TRIPLE}-strip)

set(CMAKE_FIND_ROOT_PATH /usr/${WVAD_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
