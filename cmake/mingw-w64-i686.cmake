# Cross-compiles the 32-bit Windows program with Debian's MinGW-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The posix flavour is Debian's g++-mingw-w64-i686-posix; the win32 flavour
# does as well for this program.
find_program(CMAKE_CXX_COMPILER NAMES i686-w64-mingw32-g++-posix i686-w64-mingw32-g++ REQUIRED)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Link-time optimisation needs the archiver that knows GCC's LTO objects;
# install --strip needs the strip that knows PE files.
find_program(CMAKE_CXX_COMPILER_AR NAMES i686-w64-mingw32-gcc-ar-posix i686-w64-mingw32-gcc-ar REQUIRED)
find_program(CMAKE_CXX_COMPILER_RANLIB NAMES i686-w64-mingw32-gcc-ranlib-posix i686-w64-mingw32-gcc-ranlib REQUIRED)
find_program(CMAKE_STRIP i686-w64-mingw32-strip REQUIRED)
