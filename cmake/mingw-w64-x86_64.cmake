# Cross-builds 64-bit Windows binaries on Debian with mingw-w64's posix-thread compilers.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(tarvo_mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${tarvo_mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tarvo_mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER  ${tarvo_mingw_prefix}-windres)
set(CMAKE_AR           /usr/bin/${tarvo_mingw_prefix}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB       /usr/bin/${tarvo_mingw_prefix}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${tarvo_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh" CACHE STRING "")
