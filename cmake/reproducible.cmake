# The same sources give the same binaries wherever they are built: the paths of the source and
# build trees are left out of them, and __DATE__ or __TIME__, which would differ, is a warning.

add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build
                    -Wdate-time)
