# The Debian package of the build tree, made once for the tests that look
# into it (CTest fixture debian_package): cpack -G DEB in BUILD_DIR, staged
# and written in OUT_DIR. Where dpkg-deb or dpkg-shlibdeps is missing
# there is no package, and those tests skip.
#
#     cmake -DCPACK=... -DBUILD_DIR=... -DOUT_DIR=... -P debian_package.cmake
file(REMOVE_RECURSE "${OUT_DIR}")
find_program(quill_dpkg_deb dpkg-deb)
find_program(quill_dpkg_shlibdeps dpkg-shlibdeps)
if(NOT quill_dpkg_deb OR NOT quill_dpkg_shlibdeps)
  message("No package: dpkg-deb or dpkg-shlibdeps is missing")
  return()
endif()
# cpack first brings the build tree up to date; with every target of the
# tests in it, looking at them one at a time would take longer than the
# package itself.
cmake_host_system_information(RESULT quill_cores QUERY NUMBER_OF_LOGICAL_CORES)
set(ENV{CMAKE_BUILD_PARALLEL_LEVEL} ${quill_cores})
execute_process(COMMAND "${CPACK}" -G DEB -B "${OUT_DIR}" WORKING_DIRECTORY "${BUILD_DIR}"
                RESULT_VARIABLE quill_rc)
if(NOT quill_rc EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB failed (${quill_rc})")
endif()
