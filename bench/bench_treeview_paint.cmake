# The real tree view's painting: a paint at the top, middle and end of large trees, after each
# append, and of a view holding a huge value.
quv_add_benchmark(treeview_paint SOURCES ${CMAKE_CURRENT_LIST_DIR}/TreeViewPaintBench.cpp LIBS quv_treeview)
