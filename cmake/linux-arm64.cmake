# Cross-compiles the Linux program for arm64 with Debian's cross compiler;
# its programs, tests included, run under qemu-user.
set(charset_target arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
