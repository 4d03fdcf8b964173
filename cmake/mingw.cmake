# Cross build for the Windows console with Debian's mingw-w64 compilers, through the toolchain
# file of one target (mingw-x86_64.cmake, mingw-i686.cmake), which sets SOSU_MINGW_TARGET.
# The POSIX-thread variant of g++ gives std::thread; everything is linked statically, so the
# executable needs no DLL beside it.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_CXX_COMPILER ${SOSU_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${SOSU_MINGW_TARGET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SOSU_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread inside the executable; a console program; no link time in
# its header, so that the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -mconsole -Wl,--no-insert-timestamp")
