# The manual page that names installed paths (pendrel.1.in), made for a
# prefix: at configure time for the build tree (build/man/pendrel.1, for
# man -l), and at install time for the prefix it is installed under, then
# compressed with gzip -n as Debian wants it.

# A directory as a page names it: under the prefix unless it is absolute,
# with each "-" written as troff's minus sign.
function(quill_manual_path out prefix dir)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${prefix}/${dir}")
  endif()
  string(REPLACE "-" "\\-" dir "${dir}")
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# Writes source (a .in page) to dest for the prefix; docdir and
# completiondir as the build sets them.
function(quill_configure_manual source dest prefix docdir completiondir)
  quill_manual_path(QUILL_DOCDIR "${prefix}" "${docdir}")
  quill_manual_path(QUILL_COMPLETIONDIR "${prefix}" "${completiondir}")
  configure_file("${source}" "${dest}" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# At install time: the page, made for CMAKE_INSTALL_PREFIX, as mandir/NAME.gz
# under DESTDIR (the staging directory of a package).
function(quill_install_manual source mandir gzip docdir completiondir)
  get_filename_component(name "${source}" NAME_WLE)
  if(NOT IS_ABSOLUTE "${mandir}")
    set(mandir "${CMAKE_INSTALL_PREFIX}/${mandir}")
  endif()
  set(page "$ENV{DESTDIR}${mandir}/${name}")
  message(STATUS "Installing: ${page}.gz")
  quill_configure_manual("${source}" "${page}" "${CMAKE_INSTALL_PREFIX}" "${docdir}"
                         "${completiondir}")
  execute_process(COMMAND "${gzip}" -9nf "${page}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${page}")
  endif()
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${page}.gz")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
