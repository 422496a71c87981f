# Starts the game where no display can be opened, as from a shell with a stale DISPLAY: it
# must say so in one line on standard error and end with status 1, not abort.
#
#   cmake -DGAME=path -P check_no_display.cmake
#
# The runtime folder, where a Wayland client looks for the compositor's socket, is a short
# private one: under a deep build tree the socket's path would be too long to try.
set(tmp "$ENV{TMPDIR}")
if(tmp STREQUAL "")
    set(tmp /tmp)
endif()
execute_process(COMMAND mktemp -d "${tmp}/lmd-XXXXXX" OUTPUT_VARIABLE RUNTIME
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
foreach(case "DISPLAY=:9999" "--unset=DISPLAY;WAYLAND_DISPLAY=no-such-compositor"
             "DISPLAY=:9999;WAYLAND_DISPLAY=no-such-compositor")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=QT_QPA_PLATFORM --unset=WAYLAND_DISPLAY
                            --unset=XDG_SESSION_TYPE XDG_RUNTIME_DIR=${RUNTIME} ${case} ${GAME}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 60)
    string(REGEX MATCHALL "[^\n]*\n" lines "${errors}")
    list(LENGTH lines count)
    if(NOT status STREQUAL "1")
        file(REMOVE_RECURSE ${RUNTIME})
        message(FATAL_ERROR "with ${case}: exit status '${status}', expected 1\n${errors}")
    endif()
    if(NOT count EQUAL 1 OR NOT errors MATCHES "^lumen-memory-game: no display could be opened")
        file(REMOVE_RECURSE ${RUNTIME})
        message(FATAL_ERROR "with ${case}: expected one line that no display could be opened, "
                            "the program wrote ${count} lines:\n${errors}")
    endif()
    message(STATUS "with ${case}: status 1, ${errors}")
endforeach()
file(REMOVE_RECURSE ${RUNTIME})
