# The suppressions of tests/leaks/lsan.supp name other people's libraries only, each with a
# reason; and with them in effect, a leak of this program's own code still fails the run.
#
#   cmake -DSUPPRESSIONS=lsan.supp [-DPROGRAM=planted_leak] -P check_planted_leak.cmake
file(STRINGS ${SUPPRESSIONS} lines)
set(reason OFF)
set(entries 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^#")
        set(reason ON)
    elseif(line MATCHES "^leak:(.*)$")
        set(pattern "${CMAKE_MATCH_1}")
        math(EXPR entries "${entries} + 1")
        if(NOT reason)
            message(FATAL_ERROR "the suppression '${line}' has no reason on the line above it")
        endif()
        # Only libraries, by their file names: never a function or file of this program.
        if(NOT pattern MATCHES "^lib[A-Za-z0-9_+-]+(\\.so[.0-9]*)?$" OR pattern MATCHES "[Ll]umen")
            message(FATAL_ERROR "the suppression '${line}' does not name a library of its own file: "
                                "only other people's libraries are suppressed")
        endif()
        set(reason OFF)
    elseif(NOT line STREQUAL "")
        message(FATAL_ERROR "a line of ${SUPPRESSIONS} is neither a reason nor a leak: '${line}'")
    else()
        set(reason OFF)
    endif()
endforeach()
message(STATUS "${entries} suppressions, each of a library and with its reason")

if(DEFINED PROGRAM)
    execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE output
        ERROR_VARIABLE errors TIMEOUT 120)
    if(NOT status STREQUAL "86")
        message(FATAL_ERROR "the planted leak ended the program with status '${status}', expected the "
                            "sanitizer's 86\n${output}${errors}")
    endif()
    if(NOT errors MATCHES "LeakSanitizer: detected memory leaks" OR NOT errors MATCHES "plantLeak")
        message(FATAL_ERROR "the leak report does not show the planted leak\n${errors}")
    endif()
    message(STATUS "the planted leak was reported, status 86")
endif()
