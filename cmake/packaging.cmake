# Installation and the Debian package.
include(GNUInstallDirs)

install(TARGETS quarnelstrobex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped installation (the package's, or cmake --install --strip) drops the compilers'
# notes in .comment too, as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/QUARNELSTROBEX.EXE\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
# Debian keeps manual pages and changelogs compressed.
function(add_gzipped name source)
  set(output ${CMAKE_BINARY_DIR}/${name})
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9n -c ${source} > ${output}
    DEPENDS ${source})
  add_custom_target(${name} ALL DEPENDS ${output})
endfunction()
add_gzipped(QUARNELSTROBEX.EXE.1.gz ${CMAKE_SOURCE_DIR}/doc/QUARNELSTROBEX.EXE.1)
add_gzipped(changelog.gz ${CMAKE_SOURCE_DIR}/cmake/debian/changelog)
install(FILES ${CMAKE_BINARY_DIR}/QUARNELSTROBEX.EXE.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES
    examples/12345
    examples/QUARNELSTROBEX.EXAMPLE.INI
    examples/QUARNELSTROBEX.SQLITE.INI
    examples/QUARNELSTROBEX.PG.INI
    examples/QUARNELSTROBEX.MARIA.INI
    examples/odbc.ini
    examples/odbcinst.ini
    examples/demo.sql
    examples/quarnelstrobex-job
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES README.md cmake/debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Where the README's links find it.
install(FILES doc/operations.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)

# The Debian package needs a build whose statement files have a directory of their own
# (tools/build_package.sh makes it with /etc/quarnelstrobex): settings do not belong in
# /usr/bin. That directory comes with the commented example, kept as a conffile.
if(NOT QUARNEL_STATEMENT_DIR)
  return()
endif()
set(statement_example ${QUARNEL_STATEMENT_DIR}/QUARNELSTROBEX.EXAMPLE.INI)
install(FILES examples/QUARNELSTROBEX.EXAMPLE.INI DESTINATION ${QUARNEL_STATEMENT_DIR})
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/debian/conffiles CONTENT "${statement_example}\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarnelstrobex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The team, at the project's address; the copyright file and the changelog name the same.
set(CPACK_PACKAGE_CONTACT "VELMORANT Projektteam <quarnelstrobex@velmorant.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "runs an SQL statement over ODBC and writes its rows to a download file")
set(CPACK_PACKAGE_DESCRIPTION [[
QUARNELSTROBEX.EXE is a console tool for operators and batch jobs of the
VELMORANT product. It runs one SQL statement, kept in a statement file in
/etc/quarnelstrobex, against a database reached through a named ODBC data
source (unixODBC), and writes the resulting rows to a download file for a
terminal: one line per row, the field texts in double quotes and separated
by commas, all lines sorted under the collation of the locale, each ended
by CR LF. The login comes from the product's converted settings file; a
list statement can make the main statement run once for each of its
values. The exit code tells the calling job which check refused a run.]])
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are the shared libraries the executable links (driver manager, ICU).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# One driver for each database system that the examples serve.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsqliteodbc, odbc-postgresql, odbc-mariadb")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
