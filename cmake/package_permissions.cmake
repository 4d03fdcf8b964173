# Run by cpack before it makes a package (CPACK_PRE_BUILD_SCRIPTS) and after it
# (CPACK_POST_BUILD_SCRIPTS). cpack stores the permissions of the files it packs, and those of
# the folders it makes and of a .deb's members come from the umask: they are set here as a
# umask of 022 would set them, so that every umask makes the same bytes. The installed files
# have install()'s own permissions already.

if(NOT CPACK_PACKAGE_FILES)
  # Before: the staged folders, the top one included.
  file(GLOB_RECURSE entries LIST_DIRECTORIES true ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
  foreach(entry IN ITEMS ${CPACK_TEMPORARY_INSTALL_DIRECTORY} LISTS entries)
    if(IS_DIRECTORY ${entry} AND NOT IS_SYMLINK ${entry})
      file(CHMOD ${entry} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                      GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
  return()
endif()

# After: the mode of each member of a .deb, an ar archive of 60-byte ASCII headers (the mode
# in octal at byte 40, the size in decimal at byte 48), each member padded to an even size.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE ${package} end)
  set(header 8)  # after "!<arch>\n"
  while(header LESS end)
    file(READ ${package} fields OFFSET ${header} LIMIT 60)
    string(SUBSTRING "${fields}" 48 10 size)
    string(STRIP "${size}" size)
    math(EXPR mode "${header} + 40")
    execute_process(COMMAND printf "100644  "
                    COMMAND dd of=${package} bs=1 seek=${mode} conv=notrunc status=none
                    COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR header "${header} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
