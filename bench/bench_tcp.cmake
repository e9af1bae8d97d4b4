# Records per second from a logger with a TCP server handler to one reading client, beside a
# raw socket writing the same record bytes.
quv_add_benchmark(tcp SOURCES ${CMAKE_CURRENT_LIST_DIR}/TCPHandlerBench.cpp LIBS LogCorePkg)
