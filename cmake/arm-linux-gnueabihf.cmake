# Cross-compiles the Linux program for 32-bit ARM (armhf: ARMv7-A, hard
# float, Debian's baseline) with Debian's g++-arm-linux-gnueabihf; its
# programs, tests included, run under qemu-user as on a Cortex-A7, the core
# of a Raspberry Pi 2, the oldest board armhf code runs on.
set(charset_triplet arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
