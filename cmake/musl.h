/* Included first in every compile against musl (cmake/musl.cmake). Debian's
   C++ library is configured for glibc: its <bits/os_defines.h> asks for the
   version of glibc, which musl does not define. No glibc is new enough. */
#define __GLIBC_PREREQ(major, minor) 0
