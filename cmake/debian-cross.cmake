# What the Debian cross toolchains share: Debian's g++-TRIPLET compiler, the
# C library of the target's own multiarch package (libc6-dev:ARCH), and
# qemu-user to run what they build. The including file sets charset_target,
# the target's name in targets.tsv.
#
# The cross compiler brings an older C library of its own
# (libc6-dev-ARCH-cross), which Debian no longer updates; the multiarch one
# is the glibc the target system runs, at the same version as the build
# machine's, so a statically linked program carries the current glibc and
# the release can ship the one source that covers every program. Its
# headers and objects are put in front of the cross ones: every header folder
# is named here, the C++ library's and the compiler's own first, and the
# start files and libraries are looked for in the multiarch folder first.
# The ARM runtime libraries that dynamically linked programs (the tests)
# load under qemu also come from multiarch packages (libc6:ARCH,
# libstdc++6:ARCH): under the cross toolchain's copies, picked with qemu's
# -L, a program that forks never comes back from the fork. GoogleTest too is
# the target's own (libgtest-dev:ARCH).
set(CMAKE_SYSTEM_NAME Linux)
# The target's GNU triplet and qemu's name for its processor, as Debian names
# them; its processor and qemu's options, from the targets' table.
execute_process(COMMAND dpkg-architecture -a ${charset_target} -q DEB_HOST_GNU_TYPE
                OUTPUT_VARIABLE charset_triplet OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND dpkg-architecture -a ${charset_target} -q DEB_HOST_GNU_CPU
                OUTPUT_VARIABLE charset_qemu_cpu OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/targets.tsv charset_targets REGEX "^[^#]")
foreach(row IN LISTS charset_targets)
  string(REPLACE "\t" ";" row "${row}")
  list(GET row 0 row_target)
  if(row_target STREQUAL charset_target)
    list(GET row 2 CMAKE_SYSTEM_PROCESSOR)
    list(GET row 4 charset_emulator_options)
  endif()
endforeach()
if(NOT charset_triplet OR NOT CMAKE_SYSTEM_PROCESSOR)
  message(FATAL_ERROR "no target ${charset_target} in cmake/targets.tsv, or no dpkg-architecture")
endif()
if(charset_emulator_options STREQUAL "-")
  set(charset_emulator_options "")
endif()
separate_arguments(charset_emulator_options UNIX_COMMAND "${charset_emulator_options}")

find_program(CMAKE_CXX_COMPILER ${charset_triplet}-g++ REQUIRED)
# Link-time optimisation needs the archiver that knows GCC's LTO objects.
find_program(CMAKE_CXX_COMPILER_AR ${charset_triplet}-gcc-ar REQUIRED)
find_program(CMAKE_CXX_COMPILER_RANLIB ${charset_triplet}-gcc-ranlib REQUIRED)
find_program(CMAKE_STRIP ${charset_triplet}-strip REQUIRED)

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpversion
                OUTPUT_VARIABLE gcc_version OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
set(cxx_include /usr/${charset_triplet}/include/c++/${gcc_version})
if(NOT EXISTS /usr/lib/${charset_triplet}/libc.a)
  message(FATAL_ERROR "/usr/lib/${charset_triplet}/libc.a is missing: install the target's libc6-dev")
endif()
set(CMAKE_CXX_FLAGS_INIT "-nostdinc -isystem ${cxx_include} -isystem ${cxx_include}/${charset_triplet} \
-isystem ${cxx_include}/backward -isystem ${gcc_include} \
-isystem /usr/include/${charset_triplet} -isystem /usr/include")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-B/usr/lib/${charset_triplet}/ -L/usr/lib/${charset_triplet}")

set(CMAKE_FIND_ROOT_PATH /usr/${charset_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Started through the emulator, not through binfmt_misc, which not every
# machine has registered.
find_program(CHARSET_QEMU qemu-${charset_qemu_cpu}-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CHARSET_QEMU} ${charset_emulator_options})
