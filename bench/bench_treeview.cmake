quv_add_benchmark(treeview SOURCES ${CMAKE_CURRENT_LIST_DIR}/TreeViewBench.cpp LIBS quv_treeview)
