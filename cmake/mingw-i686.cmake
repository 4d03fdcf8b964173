# 32-bit Windows console executables, the program's first platform: cmake --preset windows-x86
set(CMAKE_SYSTEM_PROCESSOR x86)
set(SOSU_MINGW_TARGET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
# The whole int range lists over a hundred million primes, half a gigabyte held at once: let a
# 32-bit process use the 4 GiB that 64-bit Windows gives it, not only the lower 2 GiB.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--large-address-aware")
