# The compiler of the fuzz preset: clang, whose libFuzzer the fuzz targets link. The first
# clang++ found, the unversioned one before the newest versioned one; another is given as
# cmake --preset fuzz -DCMAKE_CXX_COMPILER=clang++-15. Its runtime libraries (Debian's
# libclang-rt-<version>-dev) must be of the same version.
find_program(CMAKE_CXX_COMPILER
  NAMES clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15 clang++-14
  DOC "clang, for libFuzzer"
  REQUIRED)
