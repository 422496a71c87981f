# Runs the test programs of a Windows cross build under Wine: CTest starts each one through a
# wrapper that points Wine at one prefix of this build, made once per test run by a fixture.
include_guard(GLOBAL)

find_program(LUMEN_WINE wine REQUIRED)
find_program(LUMEN_WINEBOOT wineboot REQUIRED)
find_program(LUMEN_WINESERVER wineserver REQUIRED)

set(LUMEN_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix)
set(LUMEN_WINE_ENVIRONMENT
    "WINEPREFIX=${LUMEN_WINEPREFIX}"
    "WINEDEBUG=-all"
    "WINEDLLOVERRIDES=mscoree,mshtml=")
set(LUMEN_WINE_RUN ${PROJECT_BINARY_DIR}/wine-run)
string(REPLACE ";" "\" \"" lumen_wine_exports "${LUMEN_WINE_ENVIRONMENT}")
file(CONFIGURE OUTPUT ${LUMEN_WINE_RUN} @ONLY CONTENT [[#!/bin/sh
# Runs one Windows program of this build under Wine, in the build's own prefix.
export "@lumen_wine_exports@"
exec "@LUMEN_WINE@" "$@"
]])
file(CHMOD ${LUMEN_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMEN_WINE_RUN})

# A fresh prefix for the run, and every Wine process of it ended afterwards.
add_test(NAME wine_prefix_setup
    COMMAND sh -c "rm -rf '${LUMEN_WINEPREFIX}' && '${LUMEN_WINEBOOT}' -i && '${LUMEN_WINESERVER}' -w")
# Ends what is left; a server that has already gone is no failure.
add_test(NAME wine_prefix_cleanup COMMAND sh -c "'${LUMEN_WINESERVER}' -k; exit 0")
set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine ENVIRONMENT
    "${LUMEN_WINE_ENVIRONMENT}" TIMEOUT 180)
set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT
    "${LUMEN_WINE_ENVIRONMENT}" TIMEOUT 60)

# A GoogleTest program run whole under Wine: starting Wine once per case would cost seconds.
function(lumen_wine_gtest target)
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300 LABELS win32)
endfunction()
