# A Windows program's resources: its icon, its version (shown in Explorer's properties and read by
# support staff) and its manifest (runs as the user who starts it, never elevated by Windows'
# installer detection; paths past 260 characters where the system allows them).
function(voltari_windows_resources target description)
    if(NOT WIN32)
        return()
    endif()
    get_target_property(name ${target} OUTPUT_NAME)
    get_target_property(suffix ${target} SUFFIX)
    set(VOLTARI_RC_FILE ${name}${suffix})
    set(VOLTARI_RC_DESCRIPTION ${description})
    set(VOLTARI_RC_ICON ${PROJECT_SOURCE_DIR}/cmake/windows/programs.ico)
    set(VOLTARI_RC_MANIFEST ${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in
        ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()
