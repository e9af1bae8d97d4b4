quv_add_benchmark(lookup SOURCES ${CMAKE_CURRENT_LIST_DIR}/LookupBench.cpp LIBS quv_controls)
