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
  # Installed side by side, the libraries find each other; a host links the major version's name.
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN" VERSION ${PROJECT_VERSION}
                                           SOVERSION ${PROJECT_VERSION_MAJOR})
endfunction()

# quv_layer_include(<target> <folder>): the target's units, and those of the targets that link
# it, include the folder's headers as "<folder>/X.h", and no other folder of the source tree is
# on their path: a header of a layer the target does not link is not found, so an include
# against the layers' order fails to build.
function(quv_layer_include target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()

# Targets that a host links; installed and exported as the QUVLogging package, and known by the
# same names in the tree, so that a host may also take the project in with add_subdirectory.
set_property(GLOBAL PROPERTY QUV_EXPORTED_TARGETS "")
function(quv_export_target target)
  set_property(GLOBAL APPEND PROPERTY QUV_EXPORTED_TARGETS ${target})
  add_library(QUVLogging::${target} ALIAS ${target})
  target_include_directories(${target} INTERFACE
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/quvlogging>)
  # The headers need C++20; a host that asks for less gets it raised.
  target_compile_features(${target} INTERFACE cxx_std_20)
endfunction()

# quv_export_package(<target> <description>): an exported target that is one of the packages,
# with a pkg-config file of its own.
set_property(GLOBAL PROPERTY QUV_PACKAGES "")
function(quv_export_package target description)
  quv_export_target(${target})
  # A package shows only what its headers mark with QUV_EXPORT (platform/rtl/Export.h).
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  set_property(GLOBAL APPEND PROPERTY QUV_PACKAGES ${target})
  set_property(TARGET ${target} PROPERTY QUV_DESCRIPTION "${description}")
endfunction()

# The pkg-config file of a package: its library and the shared libraries it links publicly,
# except those of the packages it requires.
function(quv_install_pkg_config package)
  get_property(packages GLOBAL PROPERTY QUV_PACKAGES)
  set(libs "-l${package}")
  set(requires "")
  get_target_property(pending ${package} INTERFACE_LINK_LIBRARIES)
  set(seen ${package})
  while(pending)
    list(POP_FRONT pending item)
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(type ${item} TYPE)
    if(item IN_LIST packages)
      list(APPEND requires ${item})
    elseif(type STREQUAL "SHARED_LIBRARY")
      string(APPEND libs " -l${item}")
      get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
      if(more)
        list(APPEND pending ${more})
      endif()
    endif()
  endwhile()
  list(JOIN requires " " requires)
  get_target_property(description ${package} QUV_DESCRIPTION)
  # Relative to the file's own folder, so that the prefix may move.
  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH prefix /${pc_dir} /)
  string(REGEX REPLACE "/$" "" prefix "${prefix}")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/pkgconfig/${package}.pc CONTENT [[
prefix=${pcfiledir}/@prefix@
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@/quvlogging

Name: @package@
Description: @description@
Version: @PROJECT_VERSION@
Requires: @requires@
Libs: -L${libdir} @libs@
Cflags: -I${includedir}
]] @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${package}.pc DESTINATION ${pc_dir})
endfunction()

# quv_install_headers(<dir relative to the source root> <headers...> [PRIVATE <names...>]): the
# headers a host includes; those named after PRIVATE (file names in the folder) stay in the tree.
function(quv_install_headers dir)
  cmake_parse_arguments(ARG "" "" "PRIVATE" ${ARGN})
  set(headers ${ARG_UNPARSED_ARGUMENTS})
  foreach(name ${ARG_PRIVATE})
    string(REPLACE "." "\\." name ${name})
    list(FILTER headers EXCLUDE REGEX "/${name}$")
  endforeach()
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quvlogging/${dir})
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
  get_property(packages GLOBAL PROPERTY QUV_PACKAGES)
  foreach(package ${packages})
    quv_install_pkg_config(${package})
  endforeach()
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
