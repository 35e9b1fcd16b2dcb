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

if(WIN32)
    # Each folder a program runs from gets the DLLs and Qt plugins it loads: Windows looks for a
    # program's DLLs beside it first, and Qt for its plugins beside Qt's own DLL.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
        OUTPUT_VARIABLE VOLTARI_MINGW_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(VOLTARI_MINGW_RUNTIME ${VOLTARI_MINGW_RUNTIME} DIRECTORY)
    find_program(VOLTARI_OBJDUMP ${VOLTARI_MINGW_PREFIX}-objdump REQUIRED)
    set(VOLTARI_DLL_SEARCH ${VOLTARI_WINDOWS_SDK}/prefix/bin ${VOLTARI_MINGW_RUNTIME}
        /usr/${VOLTARI_MINGW_PREFIX}/lib)
    # The window system, the message boxes' style, the local store and the database stand-in's
    # drivers, HTTPS through Windows' own TLS, the pictures the windows show.
    set(VOLTARI_QT_PLUGINS platforms/qwindows.dll styles/qwindowsvistastyle.dll
        sqldrivers/qsqlite.dll sqldrivers/qsqlpsql.dll tls/qschannelbackend.dll
        imageformats/qico.dll imageformats/qjpeg.dll imageformats/qgif.dll)
    # libcurl is loaded by name at the first download, so no import names it.
    install(FILES ${VOLTARI_WINDOWS_SDK}/prefix/bin/libcurl-4.dll DESTINATION boot/shared)
    foreach(folder . boot/shared)
        install(CODE "execute_process(COMMAND \${CMAKE_COMMAND}
            -DFOLDER=\${CMAKE_INSTALL_PREFIX}/${folder} -DOBJDUMP=${VOLTARI_OBJDUMP}
            \"-DSEARCH=${VOLTARI_DLL_SEARCH}\" -DPLUGINS=${VOLTARI_WINDOWS_SDK}/prefix/plugins
            \"-DPLUGIN_LIST=${VOLTARI_QT_PLUGINS}\" -P ${CMAKE_CURRENT_LIST_DIR}/WindowsRuntime.cmake
            COMMAND_ERROR_IS_FATAL ANY)")
    endforeach()
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.cmake)
endif()

# `cpack` in the build folder makes a .deb (installing the root at /opt/imbriq-erp) and a .zip
# (the root as a folder of its own).
set(VOLTARI_DEB_ROOT /opt/imbriq-erp)
# The account of the installation's update agent, which the .deb makes and gives boot/ and
# repository/ to: the agent alone writes there, for every user (its socket is below).
set(VOLTARI_DEB_ACCOUNT imbriq-erp)
set(VOLTARI_DEB_AGENT_SOCKET /run/imbriq-erp/agent)
# The scripts that give a root to the agent's account (or, for administrators who keep that
# layout, to a group of its users), run by the postinst as root: they live outside the root,
# where nobody else can replace them. Only the .deb holds them and the agent's units (component
# deb, see PackagingGenerators.cmake); `cmake --install` and the .zip leave them out.
set(VOLTARI_DEB_HELPERS /usr/lib/imbriq-erp)
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/deb/agent-installation
                 ${CMAKE_CURRENT_LIST_DIR}/deb/share-installation
        DESTINATION ${VOLTARI_DEB_HELPERS} COMPONENT deb EXCLUDE_FROM_ALL)
foreach(unit imbriq-erp-agent.socket imbriq-erp-agent.service)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/deb/${unit}.in ${CMAKE_BINARY_DIR}/deb/${unit} @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/deb/${unit}
            DESTINATION /lib/systemd/system COMPONENT deb EXCLUDE_FROM_ALL)
endforeach()
foreach(script postinst prerm postrm)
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
# adduser makes the agent's account.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, libqt6sql6-sqlite, libqt6sql6-psql, adduser")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/deb/postinst
                                       ${CMAKE_BINARY_DIR}/deb/prerm ${CMAKE_BINARY_DIR}/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Read by PackagingGenerators.cmake, which cpack reads with the CPACK_ variables only.
set(CPACK_VOLTARI_DEB_ROOT ${VOLTARI_DEB_ROOT})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
