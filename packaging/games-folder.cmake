# Run by cpack once the package's files are staged: a Debian package puts a game's program in
# /usr/games (Debian policy 11.11), which is on every user's PATH there, so the desktop entry
# still finds it by name. Other installations keep it in the usual bin folder.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${root}/bin/lumen-memory-game")
    message(FATAL_ERROR "the staged package has no ${root}/bin/lumen-memory-game")
endif()
file(MAKE_DIRECTORY "${root}/games")
file(CHMOD "${root}/games" DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
file(RENAME "${root}/bin/lumen-memory-game" "${root}/games/lumen-memory-game")
file(GLOB left "${root}/bin/*")
if(left)
    message(FATAL_ERROR "files left in ${root}/bin: ${left}")
endif()
file(REMOVE_RECURSE "${root}/bin")
