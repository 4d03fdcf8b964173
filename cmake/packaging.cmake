# What `cmake --install` puts where, and the release packages that cpack makes from it: a .deb
# on Linux, a zip of the executable and a README for each Windows build.

if(WIN32)
  # Whoever unpacks the zip finds the program and its README at the top of one folder.
  install(TARGETS sosu RUNTIME DESTINATION .)
  # A text file for Notepad: CR LF line ends; UTF-8 with its byte order mark, so that every
  # version of Notepad reads the Japanese right.
  configure_file(${PROJECT_SOURCE_DIR}/windows/README.txt.in ${PROJECT_BINARY_DIR}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
else()
  install(TARGETS sosu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install (cpack's, or cmake --install --strip) leaves out the compilers' version
  # notes as well, which nothing reads.
  install(CODE "set(sosu_strip \"${CMAKE_STRIP}\")
                set(sosu_program \"${CMAKE_INSTALL_BINDIR}/sosu\")")
  install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND ${sosu_strip} --remove-section=.comment --remove-section=.note
                              $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${sosu_program}
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()]])
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME sosu)
endif()

set(CPACK_PACKAGE_NAME sosu)
set(CPACK_PACKAGE_VENDOR "Sosu developers")
set(CPACK_PACKAGE_CONTACT "Sosu developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lists the prime numbers in a range of integers, in Japanese")
# Lines under 80 columns, as in a Debian control file.
set(CPACK_PACKAGE_DESCRIPTION [[
sosu is an interactive console program that finds the prime numbers in a
range of integers. It asks for the lower and the upper end of the range,
says how many primes the range holds, lists them one per line, offers to
write the same count and list into a file named after the current time,
and asks whether to go again. Any range of 32-bit integers is taken, the
whole of it included, in memory that does not grow with the range, and
listed on every core the program may use, the primes still in order.

Its dialogue is in Japanese. On a terminal the texts are shown in the
codeset of the locale; through a pipe or into a file they are Shift_JIS,
every line ending in CR LF, as on the Windows console that the program was
first made for.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# The same commit gives the same packages: every time in them is SOURCE_DATE_EPOCH, which
# cpack takes from the last commit unless it is given (cmake/package_time.cmake).
# cpack takes from the last commit unless it is given (cmake/package_time.cmake); and every
# permission is that of a umask of 022, whatever the umask (cmake/package_permissions.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_time.cmake)
set(CPACK_SOSU_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_permissions.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_permissions.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86")
    set(CPACK_SYSTEM_NAME windows-x86)
  else()
    set(CPACK_SYSTEM_NAME windows-x64)
  endif()
  # sosu-1.0-windows-x64.zip, holding the folder sosu-1.0-windows-x64.
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # sosu_1.0_amd64.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION math)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The C library is the one shared library left (the C++ runtime is linked in);
  # dpkg-shlibdeps, from dpkg-dev, finds the version it needs.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
