# What `cmake --install` lays out under the prefix:
#   bin/                  qzbench, qzbench-live.plugin (its live audio), qzbench-window,
#                         qzreg, QZ_RTTY.so and QZ_RTTY.windows,
#                         side by side as in the build tree (the bench finds its window
#                         program and the modules in its own directory)
#   include/qzmode.h      the contract for module and host authors
#   share/cmake/QzMode/   the package: find_package(QzMode) gives QzMode::headers
#                         (hosts) and QzMode::module (a module's own build)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(WIN32)
  # qzbench.exe holds its window and QZ_RTTY.dll its own; reg.exe is qzreg.
  install(TARGETS qzbench QZ_RTTY RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  install(TARGETS qzbench qzbench-window qzreg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS QZ_RTTY QZ_RTTY_windows qzbench-live LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/module/interface/qzmode.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The installed header's targets. qz_mode itself publishes the build tree's
# staged headers, which an installed package cannot name.
add_library(qz_sdk_headers INTERFACE)
target_include_directories(qz_sdk_headers INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(qz_sdk_headers PROPERTIES EXPORT_NAME headers)
add_library(qz_sdk_module INTERFACE)
target_link_libraries(qz_sdk_module INTERFACE qz_sdk_headers)
target_compile_definitions(qz_sdk_module INTERFACE QZ_BUILDING_MODULE)
set_target_properties(qz_sdk_module PROPERTIES EXPORT_NAME module)

set(qz_package_dir ${CMAKE_INSTALL_DATADIR}/cmake/QzMode)
install(TARGETS qz_sdk_headers qz_sdk_module EXPORT QzModeTargets)
install(EXPORT QzModeTargets NAMESPACE QzMode:: DESTINATION ${qz_package_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QzModeConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QzModeConfig.cmake
  INSTALL_DESTINATION ${qz_package_dir}
  PATH_VARS CMAKE_INSTALL_BINDIR)
# The header alone: any build of a matching major version will do.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QzModeConfigVersion.cmake
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/QzModeConfig.cmake ${PROJECT_BINARY_DIR}/QzModeConfigVersion.cmake
        DESTINATION ${qz_package_dir})
