# Cross-compiles the Linux program for arm64 with Debian's
# g++-aarch64-linux-gnu; its programs, tests included, run under qemu-user.
# A dynamically linked one (the tests) takes the arm64 C and C++ libraries
# from Debian's own arm64 packages (libc6:arm64, libstdc++6:arm64), where an
# arm64 system has them: under the cross toolchain's copies, picked with
# qemu's -L, a program that forks never comes back from the fork.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

find_program(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++ REQUIRED)
# Link-time optimisation needs the archiver that knows GCC's LTO objects.
find_program(CMAKE_CXX_COMPILER_AR aarch64-linux-gnu-gcc-ar REQUIRED)
find_program(CMAKE_CXX_COMPILER_RANLIB aarch64-linux-gnu-gcc-ranlib REQUIRED)
find_program(CMAKE_STRIP aarch64-linux-gnu-strip REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Started through the emulator, not through binfmt_misc, which not every
# machine has registered.
find_program(CHARSET_QEMU qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CHARSET_QEMU})
