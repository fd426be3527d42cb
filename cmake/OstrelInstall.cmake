# What the installed tree holds beyond the executables, the plugins and the D-Bus files, which
# their own folders install.

# The example schemas and documents: <prefix>/share/ostrel/examples/{schemes,documents}.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/schemes ${CMAKE_SOURCE_DIR}/examples/documents
  DESTINATION ${OSTREL_INSTALL_DATA_DIR}/examples)

# The manual pages, in section 1: filled in with the project's version and compressed, as
# man finds them installed.
set(OSTREL_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(OSTREL_MAN_PAGES ostrel-xmlcheck)
if(TARGET ostrel-view)
  list(APPEND OSTREL_MAN_PAGES ostrel-view)
endif()
set(compressed_pages)
foreach(page ${OSTREL_MAN_PAGES})
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page}.1.in ${OSTREL_MAN_DIR}/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${OSTREL_MAN_DIR}/${page}.1.gz
    COMMAND gzip -9 -n -c ${OSTREL_MAN_DIR}/${page}.1 > ${OSTREL_MAN_DIR}/${page}.1.gz
    DEPENDS ${OSTREL_MAN_DIR}/${page}.1
    COMMENT "Compressing the manual page ${page}(1)")
  list(APPEND compressed_pages ${OSTREL_MAN_DIR}/${page}.1.gz)
endforeach()
add_custom_target(ostrel_manual_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY OSTREL_MAN_PAGES ${OSTREL_MAN_PAGES})
