cmake_minimum_required(VERSION 3.25)
# Run by the build (cmake -P, with SOURCE_DIR set) before it compiles the two lower floors:
# fails, naming the file, the include and the rule, when an include of engine/ or platform/
# points anywhere but into its own floor. Three floors, every include pointing down: dialogue/
# on top may include both others; the engine, the prime machinery, includes only itself; the
# platform, what the system gives, only itself (DEVELOPERS.md, "Layout"). The include paths of
# the floors (CMakeLists.txt) refuse such an include too, but only as a file not found.
set(project_directories bench dialogue engine fuzz platform tests)
set(broken "")
foreach(floor engine platform)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${floor}/*)
  foreach(source ${sources})
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" included "${line}")
      string(REGEX MATCH "^[^/]+" top "${included}")
      if(top IN_LIST project_directories AND NOT top STREQUAL floor)
        string(APPEND broken "  ${source} includes \"${included}\": ${floor}/ may include only "
                             "${floor}/ and the system's headers\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(broken)
  message(FATAL_ERROR "An include points out of its floor (three floors, every include pointing "
                      "down: dialogue/ on engine/ and platform/, each of which includes only "
                      "itself; DEVELOPERS.md, \"Layout\"):\n${broken}")
endif()
