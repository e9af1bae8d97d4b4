# The tree view fed in batches as the log viewer feeds it: rate, memory per row, frames at 1k and 1M rows.
quv_add_benchmark(treeview_append SOURCES ${CMAKE_CURRENT_LIST_DIR}/TreeViewAppendBench.cpp LIBS quv_treeview)
