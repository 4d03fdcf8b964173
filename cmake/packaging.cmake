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
endif()

set(CPACK_PACKAGE_NAME sosu)
set(CPACK_PACKAGE_VENDOR "Sosu developers")
set(CPACK_PACKAGE_CONTACT "Sosu developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lists the prime numbers in a range of integers, in Japanese")
set(CPACK_PACKAGE_DESCRIPTION
    "An interactive console program that asks for the ends of a range of integers, \
says how many primes the range holds, lists them, and offers to write the same listing into a \
file. It speaks Japanese.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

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
