# The version resource of the Windows executable, which Explorer shows in the file's properties.
# Its numbers come from project(VERSION); a part the project leaves out counts as 0.

enable_language(RC)

foreach(part MAJOR MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    set(SOSU_VERSION_${part} 0)
  else()
    set(SOSU_VERSION_${part} ${PROJECT_VERSION_${part}})
  endif()
endforeach()
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86")
  set(SOSU_VERSION_BITS 32)
else()
  set(SOSU_VERSION_BITS 64)
endif()

configure_file(${PROJECT_SOURCE_DIR}/windows/sosu.rc.in ${PROJECT_BINARY_DIR}/sosu.rc @ONLY)
target_sources(sosu PRIVATE ${PROJECT_BINARY_DIR}/sosu.rc)
