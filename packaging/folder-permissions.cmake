# Run by the installation: folders that an install creates get rwxr-xr-x, whatever the
# umask of the one who installs. (CMake creates the folders above installed files with the
# umask applied even when CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS is set.) Folders that
# existed before the installation are left as they are.

# Notes which folders on the way to each DESTINATION (relative to the prefix) do not exist
# yet, the prefix itself included.
function(lumen_note_new_folders)
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(new_folders)
    if(NOT EXISTS "${root}")
        list(APPEND new_folders "${root}")
    endif()
    foreach(destination IN LISTS ARGN)
        set(folder "${root}")
        string(REPLACE "/" ";" parts "${destination}")
        foreach(part IN LISTS parts)
            string(APPEND folder "/${part}")
            if(NOT EXISTS "${folder}")
                list(APPEND new_folders "${folder}")
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES new_folders)
    set(LUMEN_NEW_FOLDERS "${new_folders}" PARENT_SCOPE)
endfunction()

# Opens the folders noted, and adds them to `record` (a file of the build folder, one folder a
# line, which installs before it may have begun): the folders that the uninstall removes when
# they are empty. Folders that were there before any install are never in it.
function(lumen_open_new_folders record)
    set(recorded)
    if(EXISTS "${record}")
        file(STRINGS "${record}" recorded)
    endif()
    list(APPEND recorded ${LUMEN_NEW_FOLDERS})
    list(REMOVE_DUPLICATES recorded)
    list(JOIN recorded "\n" lines)
    if(NOT lines STREQUAL "")
        file(WRITE "${record}" "${lines}\n")
    endif()
    foreach(folder IN LISTS LUMEN_NEW_FOLDERS)
        if(IS_DIRECTORY "${folder}")
            file(CHMOD "${folder}" DIRECTORY_PERMISSIONS
                OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        endif()
    endforeach()
endfunction()
