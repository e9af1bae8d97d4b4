# The log viewer's window fed 1,000,000 entries by a TCP server handler, beside a TCP client
# that only counts them.
quv_add_benchmark(viewer SOURCES ${CMAKE_CURRENT_LIST_DIR}/ViewerBench.cpp LIBS quv_viewer)
