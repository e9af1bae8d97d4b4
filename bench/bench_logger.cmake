# The logger beside spdlog: the cost of one entry through a discarding handler, and one line
# through the text, CSV and HTML file handlers. spdlog is linked into the benchmark only.
find_package(spdlog REQUIRED)
quv_add_benchmark(logger SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoggerBench.cpp LIBS LogCorePkg spdlog::spdlog)
