# The data source handler beside a raw loop of the same prepared INSERT on SQLite.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
quv_add_benchmark(datasource SOURCES ${CMAKE_CURRENT_LIST_DIR}/DataSourceBench.cpp LIBS LogCorePkg PkgConfig::BENCH_SQLITE3)
