# What the program's C++ says, for files that are not C++ (the test harness's design values,
# the web page's numbers): a small program compiled from the C++ headers with the build
# machine's own C++ compiler at configure time prints it, and the build keeps what it printed.
#
# Reading compiled values rather than parsing the headers keeps every derived value (a colour
# packed by packColour, a size rounded by twipsToPixels, an enumerator's number) exactly what
# the program computes. The small program is built for the build machine, not by the project's
# compiler, so that it runs in every build kind: a MinGW or Emscripten program would not run
# here, and try_run works in native builds only.
#
#   lumen_host_output(SOURCE OUTPUT [HEADERS...])
# compiles SOURCE, runs it and writes what it prints to OUTPUT, which is rewritten only when it
# changes. A change to SOURCE or to any header it includes configures again; HEADERS name the
# headers where the compiler tells none (MSVC).
include_guard(GLOBAL)

function(lumen_host_output source output)
    if(NOT CMAKE_CROSSCOMPILING)
        set(lumen_host_cxx ${CMAKE_CXX_COMPILER})
        set(lumen_host_cxx_id ${CMAKE_CXX_COMPILER_ID})
    else()
        find_program(LUMEN_HOST_CXX NAMES c++ g++ clang++ clang++-16 clang++-15 clang++-14
            HINTS /usr/bin NO_CMAKE_FIND_ROOT_PATH DOC "The build machine's C++ compiler, for the values that the C++ gives other files (cmake/LumenHostOutput.cmake)")
        if(NOT LUMEN_HOST_CXX)
            message(FATAL_ERROR
                "No C++ compiler for the build machine (Debian package g++): set LUMEN_HOST_CXX")
        endif()
        set(lumen_host_cxx ${LUMEN_HOST_CXX})
        set(lumen_host_cxx_id GNU)
    endif()
    get_filename_component(name ${source} NAME_WE)
    set(work ${PROJECT_BINARY_DIR}/CMakeFiles/lumen_host_${name})
    file(MAKE_DIRECTORY ${work})
    if(lumen_host_cxx_id STREQUAL "MSVC")
        set(program ${work}/${name}.exe)
        set(compile ${lumen_host_cxx} /nologo /std:c++20 /EHsc /I${PROJECT_SOURCE_DIR}
            ${source} /Fo${work}/ /Fe${program})
        set(depends)
    else()
        set(program ${work}/${name})
        set(depends ${work}/${name}.d)
        set(compile ${lumen_host_cxx} -std=c++20 -I${PROJECT_SOURCE_DIR}
            -MMD -MF ${depends} ${source} -o ${program})
    endif()
    execute_process(COMMAND ${compile} RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${source} did not compile (${lumen_host_cxx}):\n${errors}")
    endif()
    execute_process(COMMAND ${program} OUTPUT_FILE ${output}.new RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${program} failed (${status})")
    endif()
    file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
    file(REMOVE ${output}.new)

    set(inputs ${source})
    if(depends AND EXISTS ${depends})
        file(READ ${depends} listed)
        string(REGEX REPLACE "\\\\\n" " " listed "${listed}")
        string(REGEX REPLACE "^[^:]*:" "" listed "${listed}")
        separate_arguments(listed UNIX_COMMAND "${listed}")
        list(APPEND inputs ${listed})
    else()
        list(APPEND inputs ${ARGN})
    endif()
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${inputs})
endfunction()
