quv_add_benchmark(listbox SOURCES ${CMAKE_CURRENT_LIST_DIR}/ListBoxBench.cpp LIBS quv_fmx)
