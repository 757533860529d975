# libFuzzer harnesses, one per tests/fuzz/*Fuzzer.cpp. The whole build tree is
# instrumented (JUCE included) so that coverage and sanitizers see everything;
# configure a separate build directory with clang for it (scripts/test.d/20-sanitizers.sh).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "DALKO_BUILD_FUZZ needs clang (e.g. -DCMAKE_CXX_COMPILER=clang++-14)")
endif()

# Directory-wide flags apply to every target of this directory, including the
# ones defined before this file was included.
# Shift reports stay recoverable, so that tests/ubsan-suppressions.txt can set
# aside JUCE's FLAC reader's (run with halt_on_error=1, any other still stops).
set(DALKO_FUZZ_FLAGS "-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fsanitize-recover=shift-base -fno-omit-frame-pointer -g")
string(APPEND CMAKE_C_FLAGS " ${DALKO_FUZZ_FLAGS}")
string(APPEND CMAKE_CXX_FLAGS " ${DALKO_FUZZ_FLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " -fsanitize=address,undefined")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " -fsanitize=address,undefined")
string(APPEND CMAKE_MODULE_LINKER_FLAGS " -fsanitize=address,undefined")

file(GLOB DALKO_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*Fuzzer.cpp)
foreach(fuzz_source IN LISTS DALKO_FUZZ_SOURCES)
    get_filename_component(fuzz_name ${fuzz_source} NAME_WE)
    add_executable(${fuzz_name} ${fuzz_source})
    target_link_libraries(${fuzz_name} PRIVATE DalkoForTests)
    target_link_options(${fuzz_name} PRIVATE -fsanitize=fuzzer)
endforeach()
