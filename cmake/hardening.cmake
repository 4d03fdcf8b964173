# The Linux build is hardened as Debian hardens its own packages (dpkg-buildflags with
# hardening=+all): checked string and memory functions, a stack protector, a position-independent
# executable, and relocations resolved at start and then made read-only. The optimisation stays
# the build type's own.
#
# Fortified functions need an optimising build: glibc warns without one, and a compiler that
# defines its own _FORTIFY_SOURCE would warn at a second definition. The sanitizer and fuzz builds
# are left as they are: the checked functions would hide calls from the sanitizers.

if(NOT WIN32 AND NOT SOSU_SANITIZE AND NOT SOSU_FUZZ)
  add_compile_options(
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
    -fstack-protector-strong -Wformat -Werror=format-security)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
