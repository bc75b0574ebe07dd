# Installation: the two libraries, their public headers, regsvr, and a CMake
# package so that another project's find_package(Tavelind) finds
# Tavelind::tavelind and Tavelind::automation; a pkg-config file for each
# library. Every rule names its component, one component per Debian package
# (cmake/TavelindPackaging.cmake).
include(CMakePackageConfigHelpers)

set(TAVELIND_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tavelind)

# The sonames follow the binary interfaces (CMakeLists.txt), and so do the
# files' own names: the path a registration holds (the file, links resolved)
# stays while upgrades keep the soname.
set_target_properties(automation PROPERTIES
  VERSION ${AUTOMATION_ABI_VERSION}.0.0 SOVERSION ${AUTOMATION_ABI_VERSION})
set_target_properties(tavelind PROPERTIES
  VERSION ${TAVELIND_ABI_VERSION}.0.0 SOVERSION ${TAVELIND_ABI_VERSION})

# Installed libraries find each other beside themselves, programs in the
# library folder (CMAKE_SKIP_INSTALL_RPATH drops this for a system install).
set_target_properties(automation tavelind PROPERTIES INSTALL_RPATH "$ORIGIN")
file(RELATIVE_PATH _tavelind_bin_to_lib ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})

# tavelind_install_program(TARGET COMPONENT): a program in bin/ that finds the
# installed libraries.
function(tavelind_install_program target component)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${_tavelind_bin_to_lib}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
endfunction()

# The runtime and the store go to packages of their own; the link-time name
# (libX.so) belongs with the headers.
install(TARGETS automation EXPORT TavelindTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT automation NAMELINK_COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS tavelind EXPORT TavelindTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET regsvr)
  tavelind_install_program(regsvr regsvr)
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/runtime/include/automation
                  ${PROJECT_SOURCE_DIR}/library/include/tavelind
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev
        FILES_MATCHING PATTERN "*.h")

install(EXPORT TavelindTargets NAMESPACE Tavelind:: FILE TavelindTargets.cmake
        DESTINATION ${TAVELIND_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TavelindConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TavelindConfig.cmake INSTALL_DESTINATION ${TAVELIND_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TavelindConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TavelindConfig.cmake
              ${PROJECT_BINARY_DIR}/TavelindConfigVersion.cmake
        DESTINATION ${TAVELIND_CMAKE_DIR} COMPONENT dev)

# pkg-config: automation.pc for the runtime, tavelind.pc for the store (which
# requires the runtime). Relative to ${prefix}, so the files move with the tree.
foreach(_pc automation tavelind)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/pkgconfig/${_pc}.pc.in
                 ${PROJECT_BINARY_DIR}/pkgconfig/${_pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${_pc}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endforeach()
