# The hot path's locks beside std::recursive_mutex, std::shared_mutex and fetch_add.
quv_add_benchmark(lock SOURCES ${CMAKE_CURRENT_LIST_DIR}/LockBench.cpp LIBS LogCorePkg spdlog::spdlog_header_only)
