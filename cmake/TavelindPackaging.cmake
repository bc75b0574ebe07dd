# Debian packages, one per install component (cpack -G DEB; scripts/package).
# Included last, once every install rule is known.
# Library packages are named by soname (CMakeLists.txt), so that those of two
# binary interfaces install side by side.
set(TAVELIND_LIBRARY_PACKAGE libtavelind${TAVELIND_ABI_VERSION})
set(TAVELIND_INSTALLED_LIBRARY
    ${CMAKE_INSTALL_FULL_LIBDIR}/libtavelind.so.${TAVELIND_ABI_VERSION})
set(AUTOMATION_LIBRARY_PACKAGE libautomation${AUTOMATION_ABI_VERSION})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavelind)
set(CPACK_PACKAGE_VENDOR Tavelind)
set(CPACK_PACKAGE_CONTACT "Tavelind maintainers <maintainers@tavelind.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# CPack's own default: it then puts no common summary above each component's
# description, whose first line is the package's summary.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Every package comes from one source, whose changelog they all carry.
set(CPACK_DEBIAN_PACKAGE_SOURCE tavelind)
# Stripped programs and libraries; their debugging information goes to a
# -dbgsym package each, under /usr/lib/debug/.build-id/ where debuggers look.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# The ldconfig calls CPack writes into the libraries' maintainer scripts are
# dropped: the libraries' triggers run ldconfig.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian/finish_packages.cmake)
# Library dependencies from dpkg-shlibdeps; the libraries of this build are
# not installed yet, so it is shown where they are, and their packages are
# named through the component dependencies below, at this very version.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
get_target_property(_automation_dir automation BINARY_DIR)
get_target_property(_tavelind_dir tavelind BINARY_DIR)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${_automation_dir} ${_tavelind_dir})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_COMPONENTS_ALL automation library regsvr dev)
if(TARGET automation_python)
  math(EXPR _tavelind_python_next_minor "${Python3_VERSION_MINOR} + 1")
endif()

# What every package holds in /usr/share/doc/<package>: the machine-readable
# copyright, the Debian changelog and the README (both compressed, as policy
# asks of documents over 4 kB). Compressed here, with no name or time inside
# (-n), so that each build gives the same bytes.
set(_doc_dir ${PROJECT_BINARY_DIR}/debian/doc)
file(MAKE_DIRECTORY ${_doc_dir})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/docs/store-format.md)
function(tavelind_gzip_for_doc source gz)
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${gz} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${source}: ${status}")
  endif()
endfunction()
tavelind_gzip_for_doc(${PROJECT_SOURCE_DIR}/packaging/debian/changelog
                      ${_doc_dir}/changelog.Debian.gz)
tavelind_gzip_for_doc(${PROJECT_SOURCE_DIR}/README.md ${_doc_dir}/README.md.gz)
tavelind_gzip_for_doc(${PROJECT_SOURCE_DIR}/docs/store-format.md ${_doc_dir}/store-format.md.gz)
# The changelog's newest entry names the packages' version.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog _changelog_top LIMIT_COUNT 1)
if(NOT _changelog_top MATCHES "^tavelind \\(${PROJECT_VERSION}-1\\) ")
  message(WARNING "packaging/debian/changelog has no entry for ${PROJECT_VERSION}-1 at its top")
endif()
# tavelind_package_docs(COMPONENT PACKAGE [EXTRA_FILE...]), with the lintian
# overrides every package shares (each says why) when there are any.
set(_lintian_overrides ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides)
function(tavelind_package_docs component package)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${_doc_dir}/changelog.Debian.gz
                ${_doc_dir}/README.md.gz ${ARGN}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  if(EXISTS ${_lintian_overrides})
    install(FILES ${_lintian_overrides} RENAME ${package}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component})
  endif()
endfunction()

# ldconfig runs once, by trigger, after every library package is unpacked;
# the maintainer scripts no longer call it themselves.
set(_ldconfig_trigger ${PROJECT_SOURCE_DIR}/packaging/debian/ldconfig.triggers)
configure_file(${_ldconfig_trigger} ${PROJECT_BINARY_DIR}/debian/triggers COPYONLY)
set(_ldconfig_trigger ${PROJECT_BINARY_DIR}/debian/triggers)

# The libraries' symbols files: from the checked-in ones, each symbol with the
# version that first had it, and any new symbol at this version. The build
# fails when a symbol of an earlier version has gone (an incompatible
# library); one listed at this very version stays listed without a word
# (dpkg-gensymbols takes it for one never released): scripts/package-check
# names it.
find_program(DPKG_GENSYMBOLS dpkg-gensymbols)
# tavelind_library_symbols(TARGET PACKAGE COMPONENT): DEBIAN/symbols of PACKAGE.
function(tavelind_library_symbols target package component)
  if(NOT DPKG_GENSYMBOLS)
    return()
  endif()
  set(dir ${PROJECT_BINARY_DIR}/debian/${package})
  set(template ${PROJECT_SOURCE_DIR}/packaging/debian/${package}.symbols)
  file(MAKE_DIRECTORY ${dir})
  add_custom_command(OUTPUT ${dir}/symbols
    COMMAND ${DPKG_GENSYMBOLS} -q -c1 -p${package} -v${PROJECT_VERSION}
            -e$<TARGET_FILE:${target}> -I${template} -O${dir}/symbols
    DEPENDS ${target} ${template}
    WORKING_DIRECTORY ${dir}
    VERBATIM)
  add_custom_target(${package}_symbols ALL DEPENDS ${dir}/symbols)
  string(TOUPPER ${component} component)
  set(CPACK_DEBIAN_${component}_PACKAGE_CONTROL_EXTRA ${dir}/symbols PARENT_SCOPE)
endfunction()

set(CPACK_DEBIAN_AUTOMATION_PACKAGE_NAME ${AUTOMATION_LIBRARY_PACKAGE})
set(CPACK_DEBIAN_AUTOMATION_PACKAGE_SECTION libs)
tavelind_package_docs(automation ${AUTOMATION_LIBRARY_PACKAGE})
tavelind_library_symbols(automation ${AUTOMATION_LIBRARY_PACKAGE} automation)
list(APPEND CPACK_DEBIAN_AUTOMATION_PACKAGE_CONTROL_EXTRA ${_ldconfig_trigger})
set(CPACK_COMPONENT_AUTOMATION_DESCRIPTION
"automation runtime for Tavelind
Strings, variants, the message box, the class registry, creation by class
identifier and type libraries: what in-process automation servers such as
Tavelind and their callers need.")

set(CPACK_DEBIAN_REGSVR_PACKAGE_NAME regsvr)
set(CPACK_DEBIAN_REGSVR_PACKAGE_SECTION utils)
tavelind_package_docs(regsvr regsvr)
set(CPACK_COMPONENT_REGSVR_DESCRIPTION
"register in-process automation servers
regsvr runs a server library's registration entry point (or, with -u, its
unregistration), for the current user or for every user.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${TAVELIND_LIBRARY_PACKAGE})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
tavelind_package_docs(library ${TAVELIND_LIBRARY_PACKAGE})
tavelind_library_symbols(tavelind ${TAVELIND_LIBRARY_PACKAGE} library)
# The libraries of earlier sonames serve the same classes: each one's
# installation or removal (its own registration, or unregistration, which
# erases the classes' records whatever file they name) makes this package
# register its own library again (postinst, "triggered").
file(READ ${PROJECT_SOURCE_DIR}/packaging/debian/ldconfig.triggers _library_triggers)
set(_first_released_abi 7)  # libtavelind7, the first package
set(abi ${_first_released_abi})
while(abi LESS TAVELIND_ABI_VERSION)
  string(APPEND _library_triggers
         "interest-noawait ${CMAKE_INSTALL_FULL_LIBDIR}/libtavelind.so.${abi}\n")
  math(EXPR abi "${abi} + 1")
endwhile()
file(WRITE ${PROJECT_BINARY_DIR}/debian/${TAVELIND_LIBRARY_PACKAGE}/triggers "${_library_triggers}")
list(APPEND CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
     ${PROJECT_BINARY_DIR}/debian/${TAVELIND_LIBRARY_PACKAGE}/triggers)
# Its maintainer scripts run regsvr: a dependency, not a cycle.
set(CPACK_COMPONENT_LIBRARY_DEPENDS automation regsvr)
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
"in-memory store of typed objects
Tavelind keeps ordered types of objects, each a numbered list of name/value
properties, with a cursor, search, copy and move. It is an in-process
automation server: installing the package registers its classes for every
user, so Tavelind.clsKestrum can be created by its program identifier.")
set(_scripts_dir ${PROJECT_BINARY_DIR}/debian/${TAVELIND_LIBRARY_PACKAGE})
foreach(script postinst prerm postrm)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/libtavelind.${script}.in
                 ${_scripts_dir}/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  list(APPEND CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${_scripts_dir}/${script})
endforeach()

set(CPACK_DEBIAN_DEV_PACKAGE_NAME tavelind-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# The store file's format, for whoever reads or writes one without the library.
tavelind_package_docs(dev tavelind-dev ${_doc_dir}/store-format.md.gz)
set(CPACK_COMPONENT_DEV_DEPENDS automation library)
set(CPACK_COMPONENT_DEV_DESCRIPTION
"in-memory store of typed objects - development files
Headers of Tavelind and of its automation runtime (the runtime's also for C
callers), the CMake package (find_package(Tavelind): Tavelind::tavelind,
Tavelind::automation), the pkg-config files tavelind.pc and automation.pc,
and the description of the store file's format.")

if(TARGET tavelind_cli)
  list(APPEND CPACK_COMPONENTS_ALL tools)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tavelind-tools)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
  # What `tavelind dump` prints and `tavelind load` reads is laid out there.
  tavelind_package_docs(tools tavelind-tools ${_doc_dir}/store-format.md.gz)
  set(CPACK_COMPONENT_TOOLS_DEPENDS automation library)
  set(CPACK_COMPONENT_TOOLS_DESCRIPTION
"in-memory store of typed objects - command-line tool
The tavelind command prints a saved store as JSON, writes a store file from
JSON and checks a store file.")
endif()

if(TARGET kestrum)
  list(APPEND CPACK_COMPONENTS_ALL viewer)
  set(CPACK_DEBIAN_VIEWER_PACKAGE_NAME kestrum)
  # A desktop program; "devel" is for tools that build software.
  set(CPACK_DEBIAN_VIEWER_PACKAGE_SECTION x11)
  tavelind_package_docs(viewer kestrum)
  # Created by class identifier, so the library is a dependency that no
  # linker sees; the reference is written in Chinese.
  set(CPACK_COMPONENT_VIEWER_DEPENDS automation library)
  set(CPACK_DEBIAN_VIEWER_PACKAGE_DEPENDS fonts-noto-cjk)
  # Qt's own texts (the box's buttons) in the user's language, and Wayland.
  set(CPACK_DEBIAN_VIEWER_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
  set(CPACK_COMPONENT_VIEWER_DESCRIPTION
"viewer of the Tavelind reference
Kestrum writes the Tavelind store's own reference into two stores and shows
it in a window of 14 tabs. It also opens saved stores (.tvs files, of type
application/x-tavelind-store) from the file manager.")
endif()

if(TARGET automation_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-tavelind)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  tavelind_package_docs(python python3-tavelind)
  # The library is created by class identifier, which no linker sees; the
  # extension is built for one interpreter version, as dh_python3 would say.
  set(CPACK_COMPONENT_PYTHON_DEPENDS automation library)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}~), python3 (<< ${Python3_VERSION_MAJOR}.${_tavelind_python_next_minor})")
  set(CPACK_COMPONENT_PYTHON_DESCRIPTION
"Python 3 modules of Tavelind
The automation module calls any class registered with the automation
runtime, Tavelind.clsKestrum among them, by program identifier through
late binding: members by name, named and by-reference arguments, every
variant kind, and the object's own errors as exceptions.")
endif()

include(CPack)
