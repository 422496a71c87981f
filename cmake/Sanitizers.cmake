# AddressSanitizer with LeakSanitizer, and UndefinedBehaviorSanitizer, for every target that
# links lumen_options, when LUMEN_SANITIZE is on. Include it from the top level after
# lumen_options is defined.
#
# LUMEN_SANITIZER_ENVIRONMENT holds the environment that the tests run with: an error ends the
# program at once with status 86 (never the 1 of a fault that the program reports itself), and
# LeakSanitizer reads the suppressions of tests/leaks/lsan.supp.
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
message(STATUS "Sanitizers: address, leak, undefined")
