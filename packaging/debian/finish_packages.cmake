# Run by cpack once the Debian packages are built (CPACK_POST_BUILD_SCRIPTS),
# for what CPack leaves short of a package Debian takes:
# - a library package gets from CPack a postinst and a postrm that only call
#   ldconfig; its trigger does that, so such scripts are taken out;
# - stripped programs and libraries keep the compiler's .comment section,
#   which nothing reads; it goes, as dh_strip takes it out;
# - a -dbgsym package (.ddeb) lists its files in md5sums by the paths they had
#   in the build folder, and has no /usr/share/doc; its md5sums is written
#   again, and its doc folder is the link to its package's that Debian's
#   debugging packages have.
find_program(DPKG_DEB dpkg-deb REQUIRED)
find_program(OBJCOPY objcopy REQUIRED)

# Whether a maintainer script does nothing but run ldconfig.
function(only_calls_ldconfig script result)
  file(STRINGS ${script} lines)
  set(calls_ldconfig FALSE)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "ldconfig")
      set(calls_ldconfig TRUE)
    elseif(NOT (line STREQUAL "" OR line MATCHES "^#" OR line STREQUAL "set -e"
                OR line MATCHES "^if \\[ .* \\]; then$" OR line STREQUAL "fi"))
      set(${result} FALSE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} ${calls_ldconfig} PARENT_SCOPE)
endfunction()

# DEBIAN/md5sums of the files in TREE, by their paths in the package.
function(write_md5sums tree)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
  list(SORT files)
  set(sums "")
  foreach(path IN LISTS files)
    if(path MATCHES "^DEBIAN/" OR IS_SYMLINK ${tree}/${path})
      continue()
    endif()
    file(MD5 ${tree}/${path} sum)
    string(APPEND sums "${sum}  ${path}\n")
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${sums}")
endfunction()

file(MAKE_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY}/finish)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${deb} NAME)
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/finish/${name})
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${DPKG_DEB} --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${DPKG_DEB} --field ${deb} Package
                  OUTPUT_VARIABLE package OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)

  foreach(script postinst postrm)
    if(EXISTS ${tree}/DEBIAN/${script})
      only_calls_ldconfig(${tree}/DEBIAN/${script} drop)
      if(drop)
        file(REMOVE ${tree}/DEBIAN/${script})
      endif()
    endif()
  endforeach()

  if(name MATCHES "\\.ddeb$")
    string(REGEX REPLACE "-dbgsym$" "" of ${package})
    file(MAKE_DIRECTORY ${tree}/usr/share/doc)
    file(CREATE_LINK ${of} ${tree}/usr/share/doc/${package} SYMBOLIC)
  else()
    file(GLOB_RECURSE files LIST_DIRECTORIES false ${tree}/usr/*)
    foreach(path IN LISTS files)
      if(IS_SYMLINK ${path})
        continue()
      endif()
      file(READ ${path} magic LIMIT 4 HEX)
      if(magic STREQUAL "7f454c46")
        execute_process(COMMAND ${OBJCOPY} --remove-section=.comment ${path}
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
  endif()

  write_md5sums(${tree})
  execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zgzip --build ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
