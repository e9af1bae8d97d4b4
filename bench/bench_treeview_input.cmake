# The tree view's keys, wheel, drags and selection at 100,000 and 1,000,000 rows.
quv_add_benchmark(treeview_input SOURCES ${CMAKE_CURRENT_LIST_DIR}/TreeViewInputBench.cpp LIBS quv_treeview)
