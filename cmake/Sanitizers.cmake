# AddressSanitizer with LeakSanitizer, and UndefinedBehaviorSanitizer, for every target that
# links lumen_options, when LUMEN_SANITIZE is on. Include it from the top level after
# lumen_options is defined.
#
# LUMEN_SANITIZER_ENVIRONMENT holds the environment that the tests run with: an error ends the
# program at once with status 86 (never the 1 of a fault that the program reports itself), and
# LeakSanitizer reads the suppressions of tests/leaks/lsan.supp. CTest puts it into its own
# environment when it reads the tests of any folder of the build (with a preset or without), so
# that every test has it, and so does the listing of a GoogleTest program's cases; the tests
# whose scripts start programs of their own carry it as their ENVIRONMENT property too
# (tests/CMakeLists.txt, tests/leaks).
include_guard(GLOBAL)

option(LUMEN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(LUMEN_SANITIZER_ENVIRONMENT)
if(NOT LUMEN_SANITIZE)
    return()
endif()
if(MSVC)
    message(FATAL_ERROR "LUMEN_SANITIZE needs GCC or Clang")
endif()
if(NOT TARGET lumen_options)
    message(FATAL_ERROR "Sanitizers.cmake needs the target lumen_options")
endif()

target_compile_options(lumen_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
target_link_options(lumen_options INTERFACE -fsanitize=address,undefined)

set(LUMEN_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=exitcode=86:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
    "LSAN_OPTIONS=exitcode=86:suppressions=${PROJECT_SOURCE_DIR}/tests/leaks/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=exitcode=86:print_stacktrace=1:halt_on_error=1")
set(lumen_sanitizer_ctest ${PROJECT_BINARY_DIR}/CMakeFiles/lumen_sanitizer_environment.cmake)
set(lumen_sanitizer_script "# The sanitizers' settings for every test (cmake/Sanitizers.cmake).\n")
foreach(setting IN LISTS LUMEN_SANITIZER_ENVIRONMENT)
    string(REGEX MATCH "^([A-Z_]+)=(.*)$" setting "${setting}")
    string(APPEND lumen_sanitizer_script "set(ENV{${CMAKE_MATCH_1}} [==[${CMAKE_MATCH_2}]==])\n")
endforeach()
file(WRITE ${lumen_sanitizer_ctest} "${lumen_sanitizer_script}")
# Into every folder's tests, once all folders are known, so that ctest run in any folder of the
# build has the settings.
function(lumen_sanitizer_test_environment directory)
    set_property(DIRECTORY ${directory} APPEND PROPERTY TEST_INCLUDE_FILES ${lumen_sanitizer_ctest})
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        lumen_sanitizer_test_environment(${subdirectory})
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}
    CALL lumen_sanitizer_test_environment ${PROJECT_SOURCE_DIR})
message(STATUS "Sanitizers: address, leak, undefined")
