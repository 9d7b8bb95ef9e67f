# Cross-compiles the Linux program for 32-bit ARM (armhf: ARMv7-A, hard
# float, Debian's baseline) with Debian's cross compiler; its programs, tests
# included, run under qemu-user as on a Cortex-A7, the core of a Raspberry
# Pi 2, the oldest board armhf code runs on (targets.tsv says so).
set(charset_target armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
