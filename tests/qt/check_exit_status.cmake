# Runs the program driver in each mode and checks its exit status and what it showed. An
# untrapped fault's status is checked by window_fault_untrapped.
foreach(mode_status_boxes IN ITEMS "exit;0;0" "close;0;0")
    list(GET mode_status_boxes 0 mode)
    list(GET mode_status_boxes 1 expected)
    list(GET mode_status_boxes 2 boxes)
    execute_process(COMMAND ${DRIVER} ${mode}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 60)
    if(NOT status STREQUAL expected)
        message(FATAL_ERROR "${mode}: exit status '${status}', expected ${expected}\n${output}${errors}")
    endif()
    if(NOT output MATCHES "boxes: ${boxes}\n")
        message(FATAL_ERROR "${mode}: expected ${boxes} message box(es)\n${output}")
    endif()
    message(STATUS "${mode}: status ${status}")
endforeach()
