# Compresses INPUT into OUTPUT with gzip at its best ratio, leaving the file's name and
# time out of the gzip header, so that the same input always gives the same bytes.
#
#   cmake -DGZIP=/usr/bin/gzip -DINPUT=file -DOUTPUT=file.gz -P gzip-file.cmake
foreach(variable IN ITEMS GZIP INPUT OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "gzip-file.cmake: ${variable} is not set")
    endif()
endforeach()

execute_process(
    COMMAND "${GZIP}" -9 --no-name --stdout
    INPUT_FILE "${INPUT}"
    OUTPUT_FILE "${OUTPUT}.tmp"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}.tmp")
    message(FATAL_ERROR "gzip-file.cmake: gzip failed on ${INPUT}: ${status}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
