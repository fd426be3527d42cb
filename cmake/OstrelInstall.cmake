# What the installed tree holds beyond the executables, the plugins and the D-Bus files, which
# their own folders install.

# The example schemas and documents: <prefix>/share/ostrel/examples/{schemes,documents}.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/schemes ${CMAKE_SOURCE_DIR}/examples/documents
  DESTINATION ${OSTREL_INSTALL_DATA_DIR}/examples)
