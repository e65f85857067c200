# Installation of the shared library: libcdf.so with its version, include/cdf.h, a
# CMake package configuration (find_package(cdf) gives cdf::cdf) and a pkg-config
# file. With the tests, a C client is built against the build tree and, through
# find_package and pkg-config, against a tree installed into a temporary prefix; the
# README's quick start is built and run the same way.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set_target_properties(cdf PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  INTERFACE_INCLUDE_DIRECTORIES "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>;$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")

# The include directory is the target's own interface above; naming it again here
# would list it twice in the exported target.
install(TARGETS cdf EXPORT cdfTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/cdf.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT cdfTargets NAMESPACE cdf:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/cdf)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/cdfConfig.cmake.in
  ${PROJECT_BINARY_DIR}/cdfConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/cdf)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cdfConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cdfConfig.cmake ${PROJECT_BINARY_DIR}/cdfConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/cdf)
# The pkg-config file names its prefix when the installation runs, so an install into
# another prefix (cmake --install --prefix) gets a file that points there.
configure_file(${PROJECT_SOURCE_DIR}/cmake/cdf.pc.in ${PROJECT_BINARY_DIR}/cdf.pc.in.configured @ONLY)
install(CODE "
  file(READ \"${PROJECT_BINARY_DIR}/cdf.pc.in.configured\" pc)
  string(REPLACE \"${CMAKE_INSTALL_PREFIX}\" \"\${CMAKE_INSTALL_PREFIX}\" pc \"\${pc}\")
  file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/cdf.pc\" \"\${pc}\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/cdf.pc\")")

if(CDF_BUILD_TESTS)
  # The C client against the build tree, compiled as C99 with -pedantic.
  add_executable(cdf_c_client ${PROJECT_SOURCE_DIR}/tests/c_client/cdf_client.c)
  target_link_libraries(cdf_c_client PRIVATE cdf)
  set_target_properties(cdf_c_client PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  target_compile_options(cdf_c_client PRIVATE -pedantic -Werror)
  add_test(NAME c_client COMMAND cdf_c_client ${PROJECT_BINARY_DIR})
  # The installed tree: a plain compiler cannot link a sanitized library, so that
  # configuration checks the build tree only.
  if(NOT CDF_SANITIZE)
    add_test(NAME c_client_installed
      COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
              -DC_COMPILER=${CMAKE_C_COMPILER} -DGENERATOR=${CMAKE_GENERATOR}
              -P ${PROJECT_SOURCE_DIR}/cmake/installed_client_test.cmake)
    # The C quick start of README.md, built and run exactly as the README shows it.
    add_test(NAME readme_quickstart
      COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/readme_quickstart_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  endif()
endif()
