# Puts beside the Windows programs of an installation folder the DLLs and Qt plugins they load,
# as Qt's deployment tool would (qtbase 6.4 has none): the Qt plugins the programs need, then,
# until nothing is missing, every DLL that a program, library or plugin there imports and that
# the SDK or the compiler provides. Windows' own DLLs are found in the system and left out.
# Script mode: cmake -DFOLDER=<folder> -DOBJDUMP=<objdump> -DSEARCH=<dir;dir> -DPLUGINS=<dir>
#   -DPLUGIN_LIST=<type/name.dll;...> -P WindowsRuntime.cmake
# Run as a script: without this, if(IN_LIST) and the other newer policies are off.
cmake_minimum_required(VERSION 3.25)

foreach(variable FOLDER OBJDUMP SEARCH PLUGINS)
    if(NOT ${variable})
        message(FATAL_ERROR "WindowsRuntime.cmake: ${variable} is not set")
    endif()
endforeach()

foreach(plugin IN LISTS PLUGIN_LIST)
    get_filename_component(type ${plugin} DIRECTORY)
    file(COPY ${PLUGINS}/${plugin} DESTINATION ${FOLDER}/${type})
endforeach()

# DLL names are compared without case, as Windows does (libpq imports itself as LIBPQ.dll).
function(find_dll name result)
    string(TOLOWER ${name} wanted)
    foreach(dir IN LISTS SEARCH)
        file(GLOB candidates ${dir}/*.dll)
        foreach(candidate IN LISTS candidates)
            get_filename_component(file ${candidate} NAME)
            string(TOLOWER ${file} file)
            if(file STREQUAL wanted)
                set(${result} ${candidate} PARENT_SCOPE)
                return()
            endif()
        endforeach()
    endforeach()
    set(${result} "" PARENT_SCOPE)
endfunction()

set(changed TRUE)
while(changed)
    set(changed FALSE)
    file(GLOB present RELATIVE ${FOLDER} ${FOLDER}/*.dll)
    string(TOLOWER "${present}" present)
    file(GLOB_RECURSE binaries ${FOLDER}/*.exe ${FOLDER}/*.dll)
    foreach(binary IN LISTS binaries)
        execute_process(COMMAND ${OBJDUMP} -p ${binary} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
        foreach(import IN LISTS imports)
            string(REGEX REPLACE "DLL Name: " "" name "${import}")
            string(STRIP "${name}" name)
            string(TOLOWER ${name} lower)
            if(lower IN_LIST present)
                continue()
            endif()
            find_dll(${name} source)
            if(source)
                file(COPY ${source} DESTINATION ${FOLDER})
                list(APPEND present ${lower})
                set(changed TRUE)
            endif()
        endforeach()
    endforeach()
endwhile()
