# Runs the test programs of a Windows cross build under Wine: CTest starts each one through a
# wrapper that points Wine at one prefix, made once per test run by a fixture in a short private
# folder of the run (with the home folder that Wine writes into), never in the user's home.
include_guard(GLOBAL)

find_program(LUMEN_WINE wine REQUIRED)
find_program(LUMEN_WINEBOOT wineboot REQUIRED)
find_program(LUMEN_WINESERVER wineserver REQUIRED)

set(LUMEN_WINE_STATE ${PROJECT_BINARY_DIR}/wine-desktop)
set(LUMEN_WINE_RUN ${PROJECT_BINARY_DIR}/wine-run)
file(CONFIGURE OUTPUT ${LUMEN_WINE_RUN} @ONLY CONTENT [[#!/bin/sh
# Runs one Windows program of this build under Wine, in the test run's prefix and home folder
# and on its X server.
# Without the menu builder, Wine puts no menu entries or icons into the home folder.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ ! -f "@LUMEN_WINE_STATE@/private" ]; then
    echo "wine-run: no Wine desktop runs (the test wine_desktop_start makes it)" >&2
    exit 1
fi
private="$(cat "@LUMEN_WINE_STATE@/private")"
WINEPREFIX="$private/prefix" HOME="$private/home" XDG_CONFIG_HOME="$private/home/.config"
XDG_DATA_HOME="$private/home/.local/share" XDG_CACHE_HOME="$private/home/.cache"
export WINEPREFIX HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
if [ -f "@LUMEN_WINE_STATE@/display" ]; then
    DISPLAY="$(cat "@LUMEN_WINE_STATE@/display")"
    export DISPLAY
fi
exec "@LUMEN_WINE@" "$@"
]])
file(CHMOD ${LUMEN_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMEN_WINE_RUN})

# The desktop of the run: a private X server with a window manager and a fresh prefix, made
# once before the first Windows test and ended after the last (tests/harness/wine.py).
find_program(LUMEN_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
foreach(action start stop)
    add_test(NAME wine_desktop_${action}
        COMMAND ${LUMEN_SYSTEM_PYTHON} -m harness.wine ${action} ${LUMEN_WINE_STATE}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests)
endforeach()
set_tests_properties(wine_desktop_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 240)
set_tests_properties(wine_desktop_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
set_tests_properties(wine_desktop_start wine_desktop_stop PROPERTIES LABELS win32
    ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)

# A GoogleTest program run whole under Wine: starting Wine once per case would cost seconds.
function(lumen_wine_gtest target)
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300 LABELS win32)
endfunction()
