# 32-bit Windows console executables, the program's first platform: cmake --preset windows-x86
set(CMAKE_SYSTEM_PROCESSOR x86)
set(SOSU_MINGW_TARGET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
