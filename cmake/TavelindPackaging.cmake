# Debian packages, one per install component (cpack -G DEB; scripts/package).
# Included last, once every install rule is known.
set(TAVELIND_LIBRARY_PACKAGE libtavelind${PROJECT_VERSION_MAJOR})
set(TAVELIND_INSTALLED_LIBRARY
    ${CMAKE_INSTALL_FULL_LIBDIR}/libtavelind.so.${PROJECT_VERSION_MAJOR})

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

set(CPACK_DEBIAN_AUTOMATION_PACKAGE_NAME libautomation${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_AUTOMATION_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_AUTOMATION_DESCRIPTION
"automation runtime for Tavelind
Strings, variants, the message box, the class registry, creation by class
identifier and type libraries: what in-process automation servers such as
Tavelind and their callers need.")

set(CPACK_DEBIAN_REGSVR_PACKAGE_NAME regsvr)
set(CPACK_DEBIAN_REGSVR_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_REGSVR_DESCRIPTION
"register in-process automation servers
regsvr runs a server library's registration entry point (or, with -u, its
unregistration), for the current user or for every user.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${TAVELIND_LIBRARY_PACKAGE})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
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
set(CPACK_COMPONENT_DEV_DEPENDS automation library)
set(CPACK_COMPONENT_DEV_DESCRIPTION
"in-memory store of typed objects - development files
Headers of Tavelind and of its automation runtime, the CMake package
(find_package(Tavelind): Tavelind::tavelind, Tavelind::automation) and the
pkg-config files tavelind.pc and automation.pc.")

if(TARGET tavelind_cli)
  list(APPEND CPACK_COMPONENTS_ALL tools)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tavelind-tools)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
  set(CPACK_COMPONENT_TOOLS_DEPENDS automation library)
  set(CPACK_COMPONENT_TOOLS_DESCRIPTION
"in-memory store of typed objects - command-line tool
The tavelind command prints a saved store as JSON, writes a store file from
JSON and checks a store file.")
endif()

if(TARGET kestrum)
  list(APPEND CPACK_COMPONENTS_ALL viewer)
  set(CPACK_DEBIAN_VIEWER_PACKAGE_NAME kestrum)
  set(CPACK_DEBIAN_VIEWER_PACKAGE_SECTION devel)
  # Created by class identifier, so the library is a dependency that no
  # linker sees; the reference is written in Chinese.
  set(CPACK_COMPONENT_VIEWER_DEPENDS automation library)
  set(CPACK_DEBIAN_VIEWER_PACKAGE_DEPENDS fonts-noto-cjk)
  # Qt's own texts (the box's buttons) in the user's language, and Wayland.
  set(CPACK_DEBIAN_VIEWER_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
  set(CPACK_COMPONENT_VIEWER_DESCRIPTION
"viewer of the Tavelind reference
Kestrum writes the Tavelind store's own reference into two stores and shows
it in a window of 14 tabs.")
endif()

include(CPack)
