# The load test of the TCP server handler with bad peers (a plain program, not a benchmark):
# build/release/bench/load_tcp.
add_executable(load_tcp ${CMAKE_CURRENT_LIST_DIR}/TCPLoadTest.cpp)
target_link_libraries(load_tcp PRIVATE LogCorePkg)
