# 64-bit Windows with Debian's g++-mingw-w64-x86-64-posix; programs run under Wine in a prefix
# of their own inside the build folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# The C and C++ run-time libraries linked in, so a program runs from a plain folder.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(QUARVO_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "Wine prefix the programs run in")
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${QUARVO_WINEPREFIX} WINEDEBUG=-all /usr/lib/wine/wine64)

include(${CMAKE_CURRENT_LIST_DIR}/host-headers.cmake)
