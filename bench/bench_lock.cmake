# The hot path's locks beside std::recursive_mutex and std::shared_mutex.
quv_add_benchmark(lock SOURCES ${CMAKE_CURRENT_LIST_DIR}/LockBench.cpp LIBS LogCorePkg spdlog::spdlog_header_only)
