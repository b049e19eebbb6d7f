# Read by cpack for each generator. The Debian package's dependencies come
# from dpkg-shlibdeps alone: without it CPack would build a package that
# claims to need nothing.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(QUILL_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT QUILL_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "cpack -G DEB needs dpkg-shlibdeps (package dpkg-dev) "
                        "to work out the package's dependencies")
  endif()
endif()

# The same commit gives the same package, byte for byte: every file, and
# the archive's own members, take the time of the commit (as
# SOURCE_DATE_EPOCH, which a caller may set instead). Without git, the
# date of the changelog's last entry stands in.
if(CPACK_GENERATOR STREQUAL "DEB" AND "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(quill_epoch "")
  find_program(QUILL_GIT git)
  if(QUILL_GIT)
    execute_process(COMMAND "${QUILL_GIT}" -C "${CPACK_QUILL_SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE quill_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE quill_rc ERROR_QUIET)
    if(NOT quill_rc EQUAL 0)
      set(quill_epoch "")
    endif()
  endif()
  if(NOT quill_epoch MATCHES "^[0-9]+$")
    file(STRINGS "${CPACK_QUILL_SOURCE_DIR}/packaging/changelog" quill_trailer REGEX "^ -- ")
    list(GET quill_trailer 0 quill_trailer)
    string(REGEX REPLACE "^ -- .*>  " "" quill_date "${quill_trailer}")
    execute_process(COMMAND date -u -d "${quill_date}" +%s OUTPUT_VARIABLE quill_epoch
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(quill_epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${quill_epoch}")
  else()
    message(WARNING "No commit date for the package's file times: the package gets today's")
  endif()
endif()
