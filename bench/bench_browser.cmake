# Entries per second through a browser output handler with no page and with one reading page,
# beside the table row that an entry's message is built from.
quv_add_benchmark(browser SOURCES ${CMAKE_CURRENT_LIST_DIR}/BrowserHandlerBench.cpp LIBS LogCorePkg)
