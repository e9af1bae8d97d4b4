# Records per second from a logger with a TCP server handler, beside a raw socket writing the
# same record bytes, both read by a reader that only counts bytes (and by the decoding client).
quv_add_benchmark(tcp SOURCES ${CMAKE_CURRENT_LIST_DIR}/TCPHandlerBench.cpp LIBS LogCorePkg)
