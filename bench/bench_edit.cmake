quv_add_benchmark(edit SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditBench.cpp LIBS quv_controls)
