quv_add_benchmark(magicwand SOURCES ${CMAKE_CURRENT_LIST_DIR}/MagicWandBench.cpp LIBS quv_controls)
