# The program built against musl, the C library of Debian's musl-tools,
# instead of glibc: a static PIE of a few tens of KiB that runs on any Linux
# of its architecture, C library or none.
#
#   cmake -S . -B build-musl --toolchain cmake/musl.cmake
#
# g++ compiles with the C++ library's headers, of which the program uses
# only what needs no library, and musl's C headers in place of glibc's; it
# links musl's start files and libc.a, found first in musl's folder (-B).
# GoogleTest is built for glibc, so this build has the example test alone;
# the suite's end-to-end tests run its program from a glibc build
# (PCIANNOTATE_PROGRAM, see CONTRIBUTING.md).

if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER g++)
endif()
# clang++ finds musl's start files by -B too, but links glibc's C library.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-prog-name=cc1plus OUTPUT_VARIABLE cc1plus
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${cc1plus}")
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} is not g++: the build against musl takes g++")
endif()

# musl's folders are named after the target, as glibc's are, with musl for
# gnu: x86_64-linux-musl, arm-linux-musleabihf.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-multiarch OUTPUT_VARIABLE multiarch
                OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "-gnu" "-musl" musl "${multiarch}")
if(NOT musl MATCHES "-musl" OR NOT EXISTS /usr/lib/${musl}/rcrt1.o OR NOT EXISTS /usr/include/${musl}/stdio.h)
  message(FATAL_ERROR "musl for ${multiarch} not found in /usr/lib/${musl} and /usr/include/${musl}: "
                      "install Debian's musl-tools")
endif()

# The compiler's own search list up to its own headers: the C++ library's
# and the compiler's, without the system's (glibc's), which musl's replace.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include OUTPUT_VARIABLE own
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -x c++ -E -v /dev/null OUTPUT_QUIET ERROR_VARIABLE searched)
string(REGEX REPLACE ".*#include <...> search starts here:\n(.*)End of search list.*" "\\1" searched "${searched}")
string(REGEX MATCHALL "[^ \n]+" searched "${searched}")
file(REAL_PATH ${own} own)
set(includes "")
set(found OFF)
foreach(dir IN LISTS searched)
  file(REAL_PATH ${dir} dir)
  list(APPEND includes "SHELL:-isystem ${dir}")
  if(dir STREQUAL own)
    set(found ON)
    break()
  endif()
endforeach()
if(NOT found)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not search its own headers, ${own}")
endif()
# Compile options, not CMAKE_CXX_FLAGS_INIT, which the builder's
# -DCMAKE_CXX_FLAGS would replace: the build would then take glibc's headers.
add_compile_options(-nostdinc ${includes} "SHELL:-isystem /usr/include/${musl}"
                    "SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/musl.h")

# Every program a static PIE: -static-pie comes last on each link line,
# after the -pie that CMake gives position-independent programs, which
# would make it dynamic again.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-B/usr/lib/${musl}/")
set(CMAKE_CXX_STANDARD_LIBRARIES "-static-pie")

# The GoogleTest installed is built for glibc, and cannot be linked here.
set(CMAKE_DISABLE_FIND_PACKAGE_GTest ON)
