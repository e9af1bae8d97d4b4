# The logger beside spdlog: one entry whose line is built and dropped, one line through the text
# file handler beside spdlog's file sink and a bare write loop, threads logging to one file, and
# the CSV and HTML file handlers. spdlog is linked into the benchmarks only: its header-only
# form, built with the project's flags, and its compiled library in a program of its own (one
# program cannot hold both).
find_package(spdlog REQUIRED)
quv_add_benchmark(logger SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoggerBench.cpp LIBS LogCorePkg spdlog::spdlog_header_only)
quv_add_benchmark(logger_spdlog_compiled SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoggerBench.cpp LIBS LogCorePkg spdlog::spdlog)
