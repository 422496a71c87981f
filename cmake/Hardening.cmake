# Hardening of the optimised builds (Release, RelWithDebInfo): position-independent
# executables, read-only relocations with immediate binding, the stack protector and stack-clash
# protection, fortified libc calls, checked standard containers, and control-flow protection
# where the target has it, on the INTERFACE target lumen_base_options (CMakeLists.txt), which
# every program and library of the project links. Include it from the top level after
# lumen_base_options is defined.
include_guard(GLOBAL)
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

# A sanitizer build has instrumentation of its own and is not hardened by default; nor is a
# web page, which runs in the browser's sandbox and for which none of these flags exist.
if(LUMEN_SANITIZE OR EMSCRIPTEN)
    set(lumen_harden_default OFF)
else()
    set(lumen_harden_default ON)
endif()
option(LUMEN_HARDEN "Harden the Release and RelWithDebInfo builds" ${lumen_harden_default})

set(LUMEN_HARDENED_CONFIGS Release RelWithDebInfo)
if(NOT TARGET lumen_base_options)
    message(FATAL_ERROR "Hardening.cmake needs the target lumen_base_options")
endif()
if(NOT LUMEN_HARDEN)
    message(STATUS "Hardening: off")
    return()
endif()
if(NOT CMAKE_CONFIGURATION_TYPES AND NOT CMAKE_BUILD_TYPE IN_LIST LUMEN_HARDENED_CONFIGS)
    message(STATUS "Hardening: not for a ${CMAKE_BUILD_TYPE} build")
    return()
endif()
set(lumen_hardened "$<CONFIG:Release,RelWithDebInfo>")

# A Windows program made by MinGW-w64's GCC and GNU ld: the stack protector (its canary seeded
# through ADVAPI32), fortified C library calls and checked standard containers, and every PE
# flag that ld 2.40 can set. What it cannot give (Control Flow Guard, CET shadow-stack
# compatibility, a load-configuration directory with its security cookie, a read-only import
# table) is listed in docs/windows.md.
if(MINGW AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(lumen_hardening_flags -fstack-protector-strong -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
        -D_GLIBCXX_ASSERTIONS)
    foreach(flag IN LISTS lumen_hardening_flags)
        target_compile_options(lumen_base_options INTERFACE "$<${lumen_hardened}:${flag}>")
    endforeach()
    set(lumen_pe_flags --nxcompat --dynamicbase --high-entropy-va --tsaware)
    foreach(flag IN LISTS lumen_pe_flags)
        string(MAKE_C_IDENTIFIER "LUMEN_HAS_PE${flag}" has_flag)
        check_linker_flag(CXX "LINKER:${flag}" ${has_flag})
        if(NOT ${has_flag})
            message(FATAL_ERROR "Hardening: the linker does not take ${flag}")
        endif()
        target_link_options(lumen_base_options INTERFACE "$<${lumen_hardened}:LINKER:${flag}>")
    endforeach()
    # The stack protector's run-time library (libssp), linked in by the driver.
    target_link_options(lumen_base_options INTERFACE "$<${lumen_hardened}:-fstack-protector-strong>")
    string(REPLACE ";" " " lumen_hardening_text "${lumen_hardening_flags};${lumen_pe_flags}")
    message(STATUS "Hardening: ${lumen_hardening_text}")
    return()
endif()

# A Windows program made by MSVC: what MinGW-w64 cannot give as well. (Not built on this
# project's machines; the flags are MSVC's documented ones.)
if(MSVC)
    foreach(flag IN ITEMS /GS /sdl /guard:cf)
        target_compile_options(lumen_base_options INTERFACE "$<${lumen_hardened}:${flag}>")
    endforeach()
    foreach(flag IN ITEMS /guard:cf /CETCOMPAT /DYNAMICBASE /HIGHENTROPYVA /NXCOMPAT)
        target_link_options(lumen_base_options INTERFACE "$<${lumen_hardened}:${flag}>")
    endforeach()
    message(STATUS "Hardening: /GS /sdl /guard:cf, linked with /CETCOMPAT /DYNAMICBASE "
        "/HIGHENTROPYVA /NXCOMPAT")
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR WIN32 OR APPLE OR EMSCRIPTEN)
    message(STATUS "Hardening: only for ELF programs built with GCC or Clang and MinGW-w64 programs")
    set(LUMEN_HARDEN OFF)
    return()
endif()
check_pie_supported(OUTPUT_VARIABLE lumen_pie_message LANGUAGES CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(FATAL_ERROR "Hardening: the linker cannot make position-independent executables:\n"
        "${lumen_pie_message}")
endif()
# Position-independent code for every target that links lumen_base_options: its static
# libraries with -fPIC, its programs with -fPIE and linked with -pie.
set_property(TARGET lumen_base_options PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)

set(lumen_hardening_flags -fstack-protector-strong)
foreach(flag IN ITEMS -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "LUMEN_HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
        list(APPEND lumen_hardening_flags ${flag})
    endif()
endforeach()
# _FORTIFY_SOURCE needs optimisation, which both configurations have; a level that the
# compiler or the environment set already is replaced, not redefined.
list(APPEND lumen_hardening_flags -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -D_GLIBCXX_ASSERTIONS)
foreach(flag IN LISTS lumen_hardening_flags)
    target_compile_options(lumen_base_options INTERFACE "$<${lumen_hardened}:${flag}>")
endforeach()

check_linker_flag(CXX "LINKER:-z,relro,-z,now" LUMEN_HAS_RELRO_NOW)
if(NOT LUMEN_HAS_RELRO_NOW)
    message(FATAL_ERROR "Hardening: the linker does not take -z relro -z now")
endif()
target_link_options(lumen_base_options INTERFACE "$<${lumen_hardened}:LINKER:-z,relro,-z,now>")

string(REPLACE ";" " " lumen_hardening_text "${lumen_hardening_flags}")
message(STATUS "Hardening: PIE, -z relro -z now, ${lumen_hardening_text}")
