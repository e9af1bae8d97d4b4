quv_add_benchmark(toolbar SOURCES ${CMAKE_CURRENT_LIST_DIR}/ToolBarBench.cpp LIBS quv_controls)
