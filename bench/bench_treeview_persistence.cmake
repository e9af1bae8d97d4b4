# Saving and loading viewer-shaped rows as text.
quv_add_benchmark(treeview_persistence SOURCES ${CMAKE_CURRENT_LIST_DIR}/TreeViewPersistenceBench.cpp LIBS quv_treeview)
