# 32-bit x86 Linux, the Pentium Pro baseline, with Debian's cross compiler (g++-i686-linux-gnu):
# cmake --preset linux-x86. Linked statically, so that qemu-i386 runs it and its tests on a
# 64-bit system that has no 32-bit libraries, as the processor of `-cpu pentium3`: no SSE2,
# the x87 floating point and 32-bit size_t and long of the oldest machines the program serves.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)  # GoogleTest's project asks for C too

set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -cpu pentium3)
