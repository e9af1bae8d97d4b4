# The slowest logging call while browser pages stall, and a GET of the page while half-sent
# request heads fill the server, each beside the same with polite peers.
quv_add_benchmark(browser_hostile SOURCES ${CMAKE_CURRENT_LIST_DIR}/BrowserHostilePeersBench.cpp LIBS LogCorePkg)
