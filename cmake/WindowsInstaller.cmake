# `cmake --build BUILD --target windows-installer` installs the root into a staging folder of the
# build tree and packs it twice: packages/imbriq-erp-<version>.msi, a per-user installer made
# with wixl (msitools), and packages/imbriq-erp-<version>.zip, the root as a folder of its own.
find_program(VOLTARI_WIXL wixl REQUIRED)
set(VOLTARI_INSTALLER_BASE ${CMAKE_BINARY_DIR}/packages/imbriq-erp-${PROJECT_VERSION})
set(VOLTARI_INSTALLER_STAGE ${CMAKE_BINARY_DIR}/installer)
set(VOLTARI_INSTALLER_SOURCE ${CMAKE_CURRENT_LIST_DIR}/windows/installer.wxs)
set(VOLTARI_INSTALLER_FILES ${CMAKE_BINARY_DIR}/installer-files.wxs)
# wixl takes sources relative to the folder it runs in only: the staging folder, which holds the
# root and, beside it, the uninstall step that the package carries.
add_custom_target(windows-installer
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${VOLTARI_INSTALLER_STAGE}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --strip
            --prefix "${VOLTARI_INSTALLER_STAGE}/Imbriq ERP"
    COMMAND ${CMAKE_COMMAND} "-DROOT=${VOLTARI_INSTALLER_STAGE}/Imbriq ERP"
            -DOUTPUT=${VOLTARI_INSTALLER_FILES}
            -P ${CMAKE_CURRENT_LIST_DIR}/WindowsInstallerFiles.cmake
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:voltari_uninstall_action>
            ${VOLTARI_INSTALLER_STAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packages
    COMMAND ${CMAKE_COMMAND} -E chdir ${VOLTARI_INSTALLER_STAGE}
            ${VOLTARI_WIXL} --arch x64 --define ProductVersion=${PROJECT_VERSION}
            --output ${VOLTARI_INSTALLER_BASE}.msi
            ${VOLTARI_INSTALLER_SOURCE} ${VOLTARI_INSTALLER_FILES}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${VOLTARI_INSTALLER_BASE}.zip
    COMMAND ${CMAKE_COMMAND} -E chdir ${VOLTARI_INSTALLER_STAGE}
            ${CMAKE_COMMAND} -E tar cf ${VOLTARI_INSTALLER_BASE}.zip --format=zip "Imbriq ERP"
    BYPRODUCTS ${VOLTARI_INSTALLER_BASE}.msi ${VOLTARI_INSTALLER_BASE}.zip
    COMMENT "Packing the installation root into ${VOLTARI_INSTALLER_BASE}.msi and .zip"
    VERBATIM)
add_dependencies(windows-installer voltari_launcher voltari_updater voltari_launcher_boxes
                 voltari_launcher_digest voltari_uninstall_action)
