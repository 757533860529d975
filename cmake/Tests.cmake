include(GoogleTest)

# Engine and widget tests: one binary over the plug-in's shared code.
# (tests/host and tests/fuzz build binaries of their own.)
file(GLOB_RECURSE DALKO_TEST_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tests/support/*.cpp
    ${CMAKE_SOURCE_DIR}/tests/engine/*.cpp
    ${CMAKE_SOURCE_DIR}/tests/ui/*.cpp)

add_executable(DalkoTests ${DALKO_TEST_SOURCES})
target_include_directories(DalkoTests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(DalkoTests PRIVATE DalkoForTests GTest::gtest)

# Every test runs in its own process with its own temporary HOME (made by the
# test main), so no test touches the user's real settings or documents.
gtest_discover_tests(DalkoTests
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)

include(cmake/HostTests.cmake)
