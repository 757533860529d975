# Google Benchmark binaries, one per bench/*.cpp; never run as tests.
file(GLOB DALKO_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)

foreach(bench_source IN LISTS DALKO_BENCH_SOURCES)
    get_filename_component(bench_name ${bench_source} NAME_WE)
    add_executable(${bench_name} ${bench_source} ${CMAKE_SOURCE_DIR}/bench/support/BenchMain.cpp)
    target_include_directories(${bench_name} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
    target_link_libraries(${bench_name} PRIVATE DalkoForTests benchmark::benchmark)
endforeach()
