# Cross-compiles the Linux program for arm64 with Debian's
# g++-aarch64-linux-gnu; its programs, tests included, run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(charset_triplet aarch64-linux-gnu)
set(charset_emulator qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
