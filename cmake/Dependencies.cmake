find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

# Debian's JUCE ships without its bundled codecs: the system ones fill in.
pkg_check_modules(AUDIOLIBS REQUIRED IMPORTED_TARGET flac vorbis vorbisfile vorbisenc ogg)

if(DALKO_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(DALKO_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
