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
