# Makes the setup program from the built game: fills in the setup script, then runs makensis.
# Called at build time with -D PROGRAM_FILE= SCRIPT_IN= SCRIPT= SETUP= MAKENSIS= ICON= LICENSE=
# VERSION= PUBLISHER= HOMEPAGE=.
foreach(variable PROGRAM_FILE SCRIPT_IN SCRIPT SETUP MAKENSIS ICON LICENSE VERSION PUBLISHER HOMEPAGE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "make-installer.cmake needs -D${variable}=")
    endif()
endforeach()

set(LUMEN_PRODUCT "Lumen Memory Game")
set(LUMEN_UNINSTALL_ID "LumenMemoryGame")
set(LUMEN_VERSION "${VERSION}")
set(LUMEN_PUBLISHER "${PUBLISHER}")
set(LUMEN_HOMEPAGE "${HOMEPAGE}")
get_filename_component(LUMEN_PROGRAM "${PROGRAM_FILE}" NAME)
set(LUMEN_PROGRAM_FILE "${PROGRAM_FILE}")
set(LUMEN_ICON "${ICON}")
set(LUMEN_LICENSE "${LICENSE}")
set(LUMEN_SETUP "${SETUP}")
# "1.00" -> "1.0.0.0", the four numbers of a version resource.
string(REPLACE "." ";" parts "${VERSION}")
list(GET parts 0 major)
list(GET parts 1 minor)
math(EXPR minor "${minor}")
set(LUMEN_VERSION_QUAD "${major}.${minor}.0.0")
# The size shown in the list of installed programs, in KiB.
file(SIZE "${PROGRAM_FILE}" program_bytes)
file(SIZE "${LICENSE}" license_bytes)
math(EXPR LUMEN_SIZE_KB "(${program_bytes} + ${license_bytes} + 1023) / 1024 + 64")

configure_file("${SCRIPT_IN}" "${SCRIPT}" @ONLY)
execute_process(COMMAND "${MAKENSIS}" -V2 -NOCD "${SCRIPT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "makensis failed (${status})")
endif()
