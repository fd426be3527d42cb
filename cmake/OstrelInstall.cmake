# What the installed tree holds beyond the executables, the plugins and the D-Bus files, which
# their own folders install.

# The example schemas, documents and templates: <prefix>/share/ostrel/examples/{schemes,documents,templates}.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/schemes ${CMAKE_SOURCE_DIR}/examples/documents
  ${CMAKE_SOURCE_DIR}/examples/templates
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

# The viewer in the desktop's menus and "Open with" for XML files: its desktop entry, its icon
# and its AppStream metainfo, installed with the viewer's host ostrel-view that they start.
set(OSTREL_APP_ID org.ostrel.OstrelXMLViewer)
configure_file(${CMAKE_SOURCE_DIR}/packaging/${OSTREL_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/packaging/${OSTREL_APP_ID}.metainfo.xml @ONLY)
if(TARGET ostrel-view)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/${OSTREL_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/${OSTREL_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${OSTREL_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# ---- The Debian package (cpack -G DEB) -----------------------------------------------------
# Package ostrel, installed under /usr. Its dependencies come from the shared libraries the
# binaries use (dpkg-shlibdeps), besides what is only started or loaded at run time.
set(OSTREL_PACKAGE_MAINTAINER "OstrelXMLViewer developers <ostrel@example.org>")
set(OSTREL_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/ostrel)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
  @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog >
    ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_target(ostrel_package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${OSTREL_PACKAGE_DOC_DIR})

set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "OstrelXMLViewer developers")
set(CPACK_PACKAGE_CONTACT ${OSTREL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "check customs electronic documents against their XSD schemas")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME ostrel)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${OSTREL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "OstrelXMLViewer checks customs electronic documents and containers of them
against their XSD schemas, with messages in Russian.
.
The package holds the command-line checker ostrel-xmlcheck, the viewer
component that the session bus starts for applications (D-Bus service
org.ostrel.OstrelXMLViewer), its plugins, and example schemas and documents.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The session bus starts the component; a host without one starts dbus-daemon itself. Qt's own
# dialogs and menus speak Russian through Qt's translations, which the library packages lack.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "dbus-daemon, qt6-translations-l10n")
include(CPack)
