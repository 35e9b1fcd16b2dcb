# The installation root as users have it: the launcher at the top, the updater in boot/shared
# where it runs, and the same updater in the repository, from which the launcher refreshes
# boot/shared at every start (a downloaded updater replaces that copy).
install(TARGETS voltari_launcher RUNTIME DESTINATION .)
# Both copies are installed as the target, so that stripping treats them alike.
install(TARGETS voltari_updater RUNTIME DESTINATION boot/shared)
install(TARGETS voltari_updater RUNTIME DESTINATION repository/BREVANT-BOOTSTRAP/APP/Voltari.bootstrap)

# `cpack` in the build folder makes a .deb (installing the root at /opt/imbriq-erp) and a .zip
# (the root as a folder of its own).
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
# The Qt, OpenSSL and curl packages the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
