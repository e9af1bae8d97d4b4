# Shared build helpers.

# quv_add_test_suite(<name> LABEL <label> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable whose tests are listed in CTest under <label>.
function(quv_add_test_suite name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # The framework's headers take longer to compile than most test files: a suite of several
  # files compiles them once. For a few files the precompiled header would cost more than it saves.
  list(LENGTH ARG_SOURCES files)
  if(files GREATER_EQUAL 5)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 300
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_STYLE_OVERRIDE=Fusion;QUV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# quv_add_shared_library(<name> <sources...>): a shared library of the project. Platform
# libraries are shared so that a process holds one copy of each (one class registry, one
# main-thread queue, one application), whoever links them.
function(quv_add_shared_library name)
  add_library(${name} SHARED ${ARGN})
  # The library's calls to its own functions go straight to them: no host replaces them, so
  # the compiler may also inline them.
  target_link_options(${name} PRIVATE "LINKER:-Bsymbolic-functions")
  target_compile_options(${name} PRIVATE -fno-semantic-interposition)
  # Installed side by side, the libraries find each other.
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
endfunction()

# Targets that a host links; installed and exported as the QUVLogging package.
set_property(GLOBAL PROPERTY QUV_EXPORTED_TARGETS "")
function(quv_export_target target)
  set_property(GLOBAL APPEND PROPERTY QUV_EXPORTED_TARGETS ${target})
  target_include_directories(${target} INTERFACE
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/quvlogging>)
endfunction()

# quv_install_headers(<dir relative to the source root> <headers...>)
function(quv_install_headers dir)
  install(FILES ${ARGN} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quvlogging/${dir})
endfunction()

function(quv_install_package)
  get_property(targets GLOBAL PROPERTY QUV_EXPORTED_TARGETS)
  if(NOT targets)
    return()
  endif()
  install(TARGETS ${targets} EXPORT QUVLoggingTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(EXPORT QUVLoggingTargets NAMESPACE QUVLogging::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/QUVLogging)
  include(CMakePackageConfigHelpers)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QUVLoggingConfig.cmake.in
    ${PROJECT_BINARY_DIR}/QUVLoggingConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/QUVLogging)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/QUVLoggingConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/QUVLoggingConfig.cmake
    ${PROJECT_BINARY_DIR}/QUVLoggingConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/QUVLogging)
endfunction()

# quv_add_benchmark(<name> SOURCES <files...> LIBS <targets...>): a Google Benchmark program
# named bench_<name>, which `./run bench` runs.
function(quv_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/QUVResources.cmake)
