# The window's design for the scripts of the tests and the benchmarks: LUMEN_DESIGN_FILE
# (<build>/lumen_design.json), which tests/harness/design.py reads.
#
# A small program (tests/harness/design_values.cpp) is compiled from the C++ design headers with
# the build machine's own C++ compiler at configure time and prints the values as JSON. Reading
# the compiled values rather than parsing the headers keeps every derived value (a colour packed
# by packColour, a size rounded by twipsToPixels) exactly what the program computes. It is built
# for the build machine, not by the project's compiler, so that it runs in every build kind: a
# MinGW or Emscripten program would not run here, and try_run works in native builds only.
include_guard(GLOBAL)

set(LUMEN_DESIGN_FILE ${PROJECT_BINARY_DIR}/lumen_design.json)

if(NOT CMAKE_CROSSCOMPILING)
    set(lumen_host_cxx ${CMAKE_CXX_COMPILER})
    set(lumen_host_cxx_id ${CMAKE_CXX_COMPILER_ID})
else()
    find_program(LUMEN_HOST_CXX NAMES c++ g++ clang++ clang++-16 clang++-15 clang++-14
        HINTS /usr/bin NO_CMAKE_FIND_ROOT_PATH DOC "The build machine's C++ compiler, for the design's values (cmake/LumenDesign.cmake)")
    if(NOT LUMEN_HOST_CXX)
        message(FATAL_ERROR
            "No C++ compiler for the build machine (Debian package g++): set LUMEN_HOST_CXX")
    endif()
    set(lumen_host_cxx ${LUMEN_HOST_CXX})
    set(lumen_host_cxx_id GNU)
endif()

set(lumen_design_source ${PROJECT_SOURCE_DIR}/tests/harness/design_values.cpp)
set(lumen_design_work ${PROJECT_BINARY_DIR}/CMakeFiles/lumen_design)
file(MAKE_DIRECTORY ${lumen_design_work})
if(lumen_host_cxx_id STREQUAL "MSVC")
    set(lumen_design_program ${lumen_design_work}/design_values.exe)
    set(lumen_design_compile ${lumen_host_cxx} /nologo /std:c++20 /EHsc /I${PROJECT_SOURCE_DIR}
        ${lumen_design_source} /Fo${lumen_design_work}/ /Fe${lumen_design_program})
    set(lumen_design_depends)
else()
    set(lumen_design_program ${lumen_design_work}/design_values)
    set(lumen_design_depends ${lumen_design_work}/design_values.d)
    set(lumen_design_compile ${lumen_host_cxx} -std=c++20 -I${PROJECT_SOURCE_DIR}
        -MMD -MF ${lumen_design_depends} ${lumen_design_source} -o ${lumen_design_program})
endif()
execute_process(COMMAND ${lumen_design_compile} RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "The design's values did not compile (${lumen_host_cxx}):\n${errors}")
endif()
execute_process(COMMAND ${lumen_design_program} OUTPUT_FILE ${LUMEN_DESIGN_FILE}.new
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${lumen_design_program} failed (${status})")
endif()
file(COPY_FILE ${LUMEN_DESIGN_FILE}.new ${LUMEN_DESIGN_FILE} ONLY_IF_DIFFERENT)
file(REMOVE ${LUMEN_DESIGN_FILE}.new)

# A change to the design, or to any header it includes, configures again.
set(lumen_design_inputs ${lumen_design_source})
if(lumen_design_depends AND EXISTS ${lumen_design_depends})
    file(READ ${lumen_design_depends} depends)
    string(REGEX REPLACE "\\\\\n" " " depends "${depends}")
    string(REGEX REPLACE "^[^:]*:" "" depends "${depends}")
    separate_arguments(depends UNIX_COMMAND "${depends}")
    list(APPEND lumen_design_inputs ${depends})
else()
    list(APPEND lumen_design_inputs ${PROJECT_SOURCE_DIR}/window/design.h
        ${PROJECT_SOURCE_DIR}/game/rules.h ${PROJECT_SOURCE_DIR}/platform/runtime.h
        ${PROJECT_SOURCE_DIR}/platform/twips.h)
endif()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${lumen_design_inputs})
