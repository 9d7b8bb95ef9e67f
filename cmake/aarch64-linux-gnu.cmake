# Cross-compiles the Linux program for arm64 with Debian's
# g++-aarch64-linux-gnu; its programs, tests included, run under qemu-user.
set(charset_triplet aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
