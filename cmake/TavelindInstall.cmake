# Installation: the two libraries, their public headers, regsvr, and a CMake
# package so that another project's find_package(Tavelind) finds
# Tavelind::tavelind and Tavelind::automation.
include(CMakePackageConfigHelpers)

set(TAVELIND_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tavelind)

# Installed libraries find each other beside themselves, regsvr in the library folder.
set_target_properties(automation tavelind PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS automation tavelind EXPORT TavelindTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET regsvr)
  file(RELATIVE_PATH _tavelind_bin_to_lib ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
  set_target_properties(regsvr PROPERTIES INSTALL_RPATH "$ORIGIN/${_tavelind_bin_to_lib}")
  install(TARGETS regsvr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/runtime/include/automation
                  ${PROJECT_SOURCE_DIR}/library/include/tavelind
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")

install(EXPORT TavelindTargets NAMESPACE Tavelind:: FILE TavelindTargets.cmake
        DESTINATION ${TAVELIND_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TavelindConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TavelindConfig.cmake INSTALL_DESTINATION ${TAVELIND_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TavelindConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TavelindConfig.cmake
              ${PROJECT_BINARY_DIR}/TavelindConfigVersion.cmake
        DESTINATION ${TAVELIND_CMAKE_DIR})
