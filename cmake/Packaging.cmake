# Install rules and the Debian packages (cpack -G DEB in the build folder):
#   rodarezuror              the client and the updater in /opt/rodarezuror with their settings files beside
#                            them, a desktop entry and icon; Qt's pt-BR translations by dependency
#   rodarezuror-dataserver   the stand-in data server, a systemd unit running as user rzdados, settings in
#                            /etc/rodarezuror, SQLite under /var/lib/rodarezuror-dataserver
#   rodarezuror-updateserver the stand-in update server, a systemd unit serving /srv/rodarezuror/atualizacoes
set(_pk ${PROJECT_SOURCE_DIR}/packaging)
set(_unitdir lib/systemd/system)

# The updater replaces the client's program file in place, as the operator: the programs live in their own
# folder (not /usr/bin, which only root may change), whose group the operators join (postinst).
install(TARGETS Rodarezuror Renovex RUNTIME DESTINATION /opt/rodarezuror COMPONENT client)
install(FILES ${_pk}/client/Rodarezuror.ini ${_pk}/client/Config_System.ini DESTINATION /opt/rodarezuror
        COMPONENT client)
install(FILES ${_pk}/client/rodarezuror.desktop DESTINATION share/applications COMPONENT client)
install(FILES ${_pk}/client/rodarezuror.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT client)
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK /opt/rodarezuror/Rodarezuror \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/rodarezuror\" SYMBOLIC)"
        COMPONENT client)

install(TARGETS standin-dataserver RUNTIME DESTINATION bin COMPONENT dataserver)
install(FILES ${_pk}/dataserver/dataserver.ini DESTINATION /etc/rodarezuror COMPONENT dataserver)
install(FILES ${_pk}/dataserver/rodarezuror-dataserver.service DESTINATION ${_unitdir} COMPONENT dataserver)
install(FILES ${PROJECT_SOURCE_DIR}/docs/dataserver.md DESTINATION share/doc/rodarezuror-dataserver
        COMPONENT dataserver)

install(TARGETS standin-updateserver RUNTIME DESTINATION bin COMPONENT updateserver)
install(FILES ${_pk}/updateserver/rodarezuror-updateserver.service DESTINATION ${_unitdir}
        COMPONENT updateserver)
install(FILES ${_pk}/updateserver/rodarezuror-updateserver.default DESTINATION /etc/default
        RENAME rodarezuror-updateserver COMPONENT updateserver)
install(DIRECTORY DESTINATION /srv/rodarezuror/atualizacoes COMPONENT updateserver)
install(FILES ${PROJECT_SOURCE_DIR}/docs/updater.md DESTINATION share/doc/rodarezuror-updateserver
        COMPONENT updateserver)

# conffiles: settings an administrator edits are kept across upgrades.
set(_cf ${CMAKE_BINARY_DIR}/packaging)
file(WRITE ${_cf}/client/conffiles "/opt/rodarezuror/Rodarezuror.ini\n/opt/rodarezuror/Config_System.ini\n")
file(WRITE ${_cf}/dataserver/conffiles "/etc/rodarezuror/dataserver.ini\n")
file(WRITE ${_cf}/updateserver/conffiles "/etc/default/rodarezuror-updateserver\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Rodarezuror <suporte@rodarezuror.invalid>")
set(CPACK_PACKAGE_VENDOR "Rodarezuror")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client dataserver updateserver)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME rodarezuror)
set(CPACK_DEBIAN_CLIENT_DESCRIPTION "Health-card network client: procedure authorizations, registries, reports\n Rodarezuror and its updater Renovex.")
# TLS (https) through Qt's OpenSSL back end, which loads libssl at run time (Renovex links its libcrypto for
# the signature check, found by shlibdeps too); CUPS, opened when a print queue is
# first used; Qt's own texts in pt-BR.
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "libssl3, libcups2, qt6-translations-l10n, qt6-qpa-plugins, adduser")
# A report's "E-mail..." hands its PDF to the desktop's mail program through xdg-email; without it, it says so.
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_CLIENT_PACKAGE_CONTROL_EXTRA
    "${_pk}/client/postinst;${_pk}/client/postrm;${_cf}/client/conffiles")
set(CPACK_DEBIAN_DATASERVER_PACKAGE_NAME rodarezuror-dataserver)
set(CPACK_DEBIAN_DATASERVER_DESCRIPTION "Stand-in data server of the Rodarezuror client\n The client's REST protocol on SQLite or PostgreSQL, as a systemd service.")
set(CPACK_DEBIAN_DATASERVER_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, adduser")
set(CPACK_DEBIAN_DATASERVER_PACKAGE_CONTROL_EXTRA
    "${_pk}/dataserver/postinst;${_pk}/dataserver/prerm;${_pk}/dataserver/postrm;${_cf}/dataserver/conffiles")
set(CPACK_DEBIAN_UPDATESERVER_PACKAGE_NAME rodarezuror-updateserver)
set(CPACK_DEBIAN_UPDATESERVER_DESCRIPTION "Stand-in update server of the Rodarezuror client\n Serves program files to the Renovex updater, as a systemd service.")
set(CPACK_DEBIAN_UPDATESERVER_PACKAGE_CONTROL_EXTRA
    "${_pk}/updateserver/postinst;${_pk}/updateserver/prerm;${_pk}/updateserver/postrm;${_cf}/updateserver/conffiles")
include(CPack)
