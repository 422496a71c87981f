# Cross-builds the Windows program with Debian's MinGW-w64 (64-bit, POSIX thread model).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(lumen_mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${lumen_mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${lumen_mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${lumen_mingw_prefix}-windres)
# windres looks for a MinGW gcc of its own to preprocess with; the host's cpp does the same job.
set(CMAKE_RC_FLAGS "--preprocessor=cpp --preprocessor-arg=-xc --preprocessor-arg=-E" CACHE STRING "")

set(CMAKE_FIND_ROOT_PATH /usr/${lumen_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program is one file: the C++ and thread run-times are linked in, not beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
