# Hosting tests: load the built VST3 and LV2 bundles through JUCE's own
# plug-in hosting classes, as a DAW would. JUCE is compiled again here with
# hosting switched on, so this binary shares no code with the plug-in.
set(DALKO_ARTEFACTS "${CMAKE_BINARY_DIR}/Dalko_artefacts/$<CONFIG>")

juce_add_console_app(DalkoHostTests PRODUCT_NAME "DalkoHostTests")

file(GLOB DALKO_HOST_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/*Tests.cpp)
target_sources(DalkoHostTests PRIVATE
    ${DALKO_HOST_TEST_SOURCES}
    ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/OfflineHost.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/ScreenCapture.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/NoGlxDisplay.cpp
    ${CMAKE_SOURCE_DIR}/tests/ui/widgets/X11Atoms.cpp)
target_include_directories(DalkoHostTests PRIVATE ${CMAKE_SOURCE_DIR}/tests)

target_compile_definitions(DalkoHostTests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    DALKO_VST3_BUNDLE="${DALKO_ARTEFACTS}/VST3/Dalko.vst3"
    DALKO_LV2_BUNDLE="${DALKO_ARTEFACTS}/LV2/Dalko.lv2"
    DALKO_LV2_URI="${DALKO_LV2_URI}")

target_link_libraries(DalkoHostTests PRIVATE
    juce::juce_audio_processors
    juce::juce_audio_formats
    juce::juce_gui_extra
    juce::juce_recommended_config_flags
    PkgConfig::AUDIOLIBS
    GTest::gtest)

add_dependencies(DalkoHostTests Dalko_VST3 Dalko_LV2)

gtest_discover_tests(DalkoHostTests
    TEST_PREFIX "Host."
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)

# The LV2 bundle's Turtle files checked with Debian's LV2 tools.
add_test(NAME LV2.Metadata
    COMMAND ${CMAKE_SOURCE_DIR}/tests/host/validate-lv2.sh
            "${DALKO_ARTEFACTS}/LV2/Dalko.lv2" "${DALKO_LV2_URI}")

# The Standalone app where no X11 display answers: a message, not a crash.
add_test(NAME Standalone.WithoutDisplay
    COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/standalone-without-display-test.sh
            $<TARGET_FILE:Dalko_Standalone>)

# The in-process engine rendering a saved state, for comparison with the
# hosted bundles.
add_executable(DalkoRenderTool
    ${CMAKE_SOURCE_DIR}/tests/host/RenderTool.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/OfflineHost.cpp)
target_include_directories(DalkoRenderTool PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(DalkoRenderTool PRIVATE DalkoForTests)
add_dependencies(DalkoHostTests DalkoRenderTool)
target_compile_definitions(DalkoHostTests PRIVATE DALKO_RENDER_TOOL="$<TARGET_FILE:DalkoRenderTool>")
