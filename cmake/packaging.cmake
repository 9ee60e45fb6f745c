# Installation and the Debian package.
include(GNUInstallDirs)

install(TARGETS quarnelstrobex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Debian keeps manual pages compressed.
set(manual_gz ${CMAKE_BINARY_DIR}/QUARNELSTROBEX.EXE.1.gz)
add_custom_command(OUTPUT ${manual_gz}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/doc/QUARNELSTROBEX.EXE.1 > ${manual_gz}
  DEPENDS doc/QUARNELSTROBEX.EXE.1)
add_custom_target(manual ALL DEPENDS ${manual_gz})
install(FILES ${manual_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES
    examples/12345
    examples/QUARNELSTROBEX.SQLITE.INI
    examples/QUARNELSTROBEX.PG.INI
    examples/QUARNELSTROBEX.MARIA.INI
    examples/odbc.ini
    examples/odbcinst.ini
    examples/demo.sql
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarnelstrobex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "VELMORANT Projektteam <velmorant@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "runs an SQL statement over ODBC and writes its rows to a download file")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are the shared libraries the executable links (driver manager, ICU).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsqliteodbc | odbc-postgresql | odbc-mariadb")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
