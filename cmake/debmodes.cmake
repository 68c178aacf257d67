# Run by cpack once it has made the packages (CPACK_POST_BUILD_SCRIPTS).
#
# A .deb is an ar archive, and CPack gives its three members the modes that
# their files had on its disk, which the builder's umask decides: under
# umask 002 they are rw-rw-r--. Each member is made rw-r--r--, so that the
# package is the same bytes under any umask. An ar member's header is 60
# bytes; its mode, 8 bytes of octal text, starts at byte 40 and its size,
# 10 bytes of decimal text, at byte 48; members start at even offsets.
foreach(pkg IN LISTS CPACK_PACKAGE_FILES)
  if(NOT pkg MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${pkg}" size)
  set(at 8)  # past "!<arch>\n"
  while(at LESS size)
    file(READ "${pkg}" header OFFSET ${at} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 length)
    string(STRIP "${length}" length)
    math(EXPR mode "${at} + 40")
    execute_process(COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=$2 count=8 conv=notrunc 2>/dev/null"
                            sh "${pkg}" ${mode} COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR at "${at} + 60 + ${length} + ${length} % 2")
  endwhile()
endforeach()
