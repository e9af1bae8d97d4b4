# The HTML handler's pages with 100,000 entries in headless Chromium: the page scripts' times.
quv_add_benchmark(htmlpage SOURCES ${CMAKE_CURRENT_LIST_DIR}/HTMLPageBench.cpp LIBS LogCorePkg)
