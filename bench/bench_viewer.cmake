# The log viewer's window under Xvfb fed by a host in a separate process, watched through XTest
# and Damage, beside the LogViewer program closed while rows arrive.
find_package(Qt6 REQUIRED COMPONENTS Core Gui)
pkg_check_modules(XCB_PROBE REQUIRED IMPORTED_TARGET xcb-damage xcb-xtest)
quv_add_benchmark(viewer SOURCES ${CMAKE_CURRENT_LIST_DIR}/ViewerBench.cpp
  ${PROJECT_SOURCE_DIR}/tests/platform/fmx/XvfbDisplay.cpp
  LIBS quv_viewer quv_viewer_window Qt6::Core Qt6::Gui PkgConfig::XCB_PROBE)
target_compile_definitions(bench_viewer PRIVATE QUV_LOG_VIEWER="$<TARGET_FILE:LogViewer>")
add_dependencies(bench_viewer LogViewer)
