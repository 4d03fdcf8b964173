# Read by cpack before it makes a package: sets SOURCE_DATE_EPOCH, the time that cpack gives
# every file and archive it writes, unless the environment gives it already. It is the time of
# the last commit, so that two builds of one commit make the same bytes; outside a git
# checkout (a source tarball), midnight UTC of the newest release date in NEWS.md.

if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  return()
endif()
execute_process(COMMAND git -C ${CPACK_SOSU_SOURCE_DIR} log -1 --format=%ct
                OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT epoch MATCHES "^[0-9]+$")
  file(STRINGS ${CPACK_SOSU_SOURCE_DIR}/NEWS.md release
       REGEX "^## [0-9.]+ \\([0-9]+-[0-9]+-[0-9]+\\)$" LIMIT_COUNT 1)
  string(REGEX MATCH "[0-9]+-[0-9]+-[0-9]+" day "${release}")
  execute_process(COMMAND date -u -d "${day} 00:00:00" +%s
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
