# The installation root as users have it: the launcher at the top, the updater in boot/shared
# where it runs, and the same updater in the repository, from which the launcher refreshes
# boot/shared at every start (a downloaded updater replaces that copy).
install(TARGETS voltari_launcher RUNTIME DESTINATION .)
# The launcher's message boxes, loaded from beside it when one has to be shown.
install(TARGETS voltari_launcher_boxes LIBRARY DESTINATION .)
# The check of a new updater in the repository, loaded from beside it when one has arrived.
install(TARGETS voltari_launcher_digest LIBRARY DESTINATION .)
# Both copies are installed as the target, so that stripping treats them alike.
install(TARGETS voltari_updater RUNTIME DESTINATION boot/shared)
install(TARGETS voltari_updater RUNTIME DESTINATION repository/BREVANT-BOOTSTRAP/APP/Voltari.bootstrap)

# `cpack` in the build folder makes a .deb (installing the root at /opt/imbriq-erp) and a .zip
# (the root as a folder of its own).
set(VOLTARI_DEB_ROOT /opt/imbriq-erp)
# The users of the ERP client are members of this group, which the .deb makes and gives the root
# to, so that the updater run by any of them can write there.
set(VOLTARI_DEB_GROUP imbriq-erp)
# The script that gives a root to the group, run by the postinst as root: it lives outside the
# root, where members cannot replace it. Only the .deb holds it (component deb, see
# PackagingGenerators.cmake); `cmake --install` and the .zip leave it out.
set(VOLTARI_DEB_HELPERS /usr/lib/imbriq-erp)
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/deb/share-installation
        DESTINATION ${VOLTARI_DEB_HELPERS} COMPONENT deb EXCLUDE_FROM_ALL)
foreach(script postinst postrm)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/deb/${script}.in ${CMAKE_BINARY_DIR}/deb/${script}
                   @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                          GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_PACKAGE_NAME voltari)
set(CPACK_PACKAGE_VENDOR "Imbriq S.A.")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Launcher and self-updater of the Imbriq ERP desktop client")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Imbriq S.A.")
set(CPACK_GENERATOR DEB ZIP)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# Only the .deb places the root under /opt; the .zip holds it as its top folder.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackagingGenerators.cmake)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The Qt and OpenSSL packages the programs link, as dpkg-shlibdeps finds them, and what they
# load at run time, which dpkg-shlibdeps cannot see: libcurl (at the first download), Qt's SQL
# drivers for the local store (QSQLITE) and for the database where "OracleDriver" defaults to
# QPSQL. Qt's own packages hold the other plugins they load (the X platform plugin, TLS).
# adduser makes the group.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, libqt6sql6-sqlite, libqt6sql6-psql, adduser")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/deb/postinst
                                       ${CMAKE_BINARY_DIR}/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Read by PackagingGenerators.cmake, which cpack reads with the CPACK_ variables only.
set(CPACK_VOLTARI_DEB_ROOT ${VOLTARI_DEB_ROOT})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
