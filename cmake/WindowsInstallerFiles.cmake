# Writes the WiX fragment that installs every file of a staged installation root: one component
# per folder, holding that folder's files, a value of its own under the installer's registry key
# as key path (per-user components need one under HKCU) and the removal of the folder at
# uninstall. Ids and component GUIDs derive from the folder's and file's paths in the root, so
# every build gives a folder the same component. The files' sources are relative to the root's
# parent folder, where wixl has to run: it takes no absolute source paths.
# Script mode: cmake -DROOT=<staged root> -DOUTPUT=<fragment.wxs> -P WindowsInstallerFiles.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable ROOT OUTPUT)
    if(NOT ${variable})
        message(FATAL_ERROR "WindowsInstallerFiles.cmake: ${variable} is not set")
    endif()
endforeach()

set(registry_key "Software\\Imbriq S.A.\\Imbriq ERP Installer")
# The namespace of the components' name-based GUIDs.
set(guid_namespace 9C4E27B1-63D8-4A5F-8E02-7B1F3D6A9C48)

# A WiX id for a path in the root: MSI ids allow letters, digits, '_' and '.', up to 72.
function(element_id prefix path result)
    string(MD5 hash "${path}")
    set(${result} ${prefix}_${hash} PARENT_SCOPE)
endfunction()

function(xml_text text result)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE "\"" "&quot;" text "${text}")
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

set(components "")
# Writes the Directory element of `relative` (empty for the root) with its component, then its
# subfolders', into `fragment` at `indent`.
function(write_folder relative indent)
    if(relative STREQUAL "")
        set(absolute ${ROOT})
        set(directory INSTALLDIR)
        set(value_name ".")
    else()
        set(absolute ${ROOT}/${relative})
        element_id(dir "${relative}" directory)
        string(REPLACE "/" "\\" value_name "${relative}")
        get_filename_component(name "${relative}" NAME)
        xml_text("${name}" name)
        string(APPEND fragment "${indent}<Directory Id=\"${directory}\" Name=\"${name}\">\n")
        string(APPEND indent "  ")
    endif()
    element_id(cmp "${relative}" component)
    string(UUID guid NAMESPACE ${guid_namespace} NAME "folder:${relative}" TYPE SHA1 UPPER)
    xml_text("${value_name}" value_name)
    string(APPEND fragment "${indent}<Component Id=\"${component}\" Guid=\"${guid}\">\n")
    file(GLOB entries LIST_DIRECTORIES true RELATIVE ${absolute} ${absolute}/*)
    list(SORT entries)
    set(subfolders "")
    foreach(entry IN LISTS entries)
        if(IS_DIRECTORY ${absolute}/${entry})
            list(APPEND subfolders ${entry})
            continue()
        endif()
        if(relative STREQUAL "")
            set(path ${entry})
        else()
            set(path ${relative}/${entry})
        endif()
        element_id(file "${path}" file_id)
        xml_text("${entry}" name)
        xml_text("${root_name}/${path}" source)
        string(APPEND fragment
            "${indent}  <File Id=\"${file_id}\" Name=\"${name}\" Source=\"${source}\"/>\n")
    endforeach()
    string(APPEND fragment
        "${indent}  <RegistryValue Root=\"HKCU\" Key=\"${registry_key}\" Name=\"${value_name}\""
        " Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>\n"
        "${indent}  <RemoveFolder Id=\"rm${component}\" On=\"uninstall\"/>\n"
        "${indent}</Component>\n")
    set(components ${components} ${component})
    foreach(subfolder IN LISTS subfolders)
        if(relative STREQUAL "")
            write_folder("${subfolder}" "${indent}")
        else()
            write_folder("${relative}/${subfolder}" "${indent}")
        endif()
    endforeach()
    if(NOT relative STREQUAL "")
        string(LENGTH "${indent}" length)
        math(EXPR length "${length} - 2")
        string(SUBSTRING "${indent}" 0 ${length} indent)
        string(APPEND fragment "${indent}</Directory>\n")
    endif()
    set(fragment "${fragment}" PARENT_SCOPE)
    set(components ${components} PARENT_SCOPE)
endfunction()

if(NOT IS_DIRECTORY ${ROOT})
    message(FATAL_ERROR "WindowsInstallerFiles.cmake: ${ROOT} is no folder")
endif()
get_filename_component(root_name ${ROOT} NAME)
set(fragment "")
write_folder("" "      ")
set(refs "")
foreach(component IN LISTS components)
    string(APPEND refs "      <ComponentRef Id=\"${component}\"/>\n")
endforeach()
file(WRITE ${OUTPUT} "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
  <Fragment>
    <DirectoryRef Id=\"INSTALLDIR\">
${fragment}    </DirectoryRef>
    <ComponentGroup Id=\"InstalledFiles\">
${refs}    </ComponentGroup>
  </Fragment>
</Wix>
")
