# The real tree view's layout: appending rows and a layout pass at the top and at the end.
quv_add_benchmark(treeview_layout SOURCES ${CMAKE_CURRENT_LIST_DIR}/TreeViewLayoutBench.cpp LIBS quv_treeview)
