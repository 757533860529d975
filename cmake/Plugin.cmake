# Hosts store these identifiers in their projects: never change them.
set(DALKO_LV2_URI "https://pravik.audio/plugins/dalko")

juce_add_plugin(Dalko
    PRODUCT_NAME "Dalko"
    COMPANY_NAME "PRAVIK"
    COMPANY_WEBSITE "https://pravik.audio"
    # A URI, as LV2's foaf:mbox and the VST3 factory's e-mail field both take it.
    COMPANY_EMAIL "mailto:info@pravik.audio"
    BUNDLE_ID "audio.pravik.dalko"
    PLUGIN_MANUFACTURER_CODE Prvk
    PLUGIN_CODE Dlko
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Instrument Sampler
    LV2URI "${DALKO_LV2_URI}"
    FORMATS VST3 LV2 Standalone)

file(GLOB_RECURSE DALKO_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/Source/*.cpp
    ${CMAKE_SOURCE_DIR}/Source/*.h)
# The Standalone's entry point belongs to the app alone, not the shared code.
list(FILTER DALKO_SOURCES EXCLUDE REGEX "/Source/standalone/")
target_sources(Dalko PRIVATE ${DALKO_SOURCES})
target_include_directories(Dalko PUBLIC ${CMAKE_SOURCE_DIR}/Source)

set(DALKO_BINARY_DATA_DIR ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_DalkoBinaryData/JuceLibraryCode)

# juce_add_binary_data writes juceaide's list of files at every configure, and
# everything that embeds the data is rebuilt and relinked after it, even when
# nothing changed. A list whose text is unchanged gets its old time back.
set(DALKO_BINARY_DATA_LIST ${DALKO_BINARY_DATA_DIR}/input_file_list)
set(DALKO_BINARY_DATA_LIST_KEPT ${CMAKE_CURRENT_BINARY_DIR}/binary-data-list-kept)
if(EXISTS ${DALKO_BINARY_DATA_LIST})
    # file(COPY) keeps the file's time.
    file(COPY ${DALKO_BINARY_DATA_LIST} DESTINATION ${DALKO_BINARY_DATA_LIST_KEPT})
endif()

# The embedded typeface and logo, in this order (the table's order).
juce_add_binary_data(DalkoBinaryData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES
        ${CMAKE_SOURCE_DIR}/Resources/Jost-500-Medium.ttf
        ${CMAKE_SOURCE_DIR}/Resources/pravik_logo.svg)

if(EXISTS ${DALKO_BINARY_DATA_LIST_KEPT}/input_file_list)
    file(READ ${DALKO_BINARY_DATA_LIST_KEPT}/input_file_list kept_list)
    file(READ ${DALKO_BINARY_DATA_LIST} written_list)
    if(kept_list STREQUAL written_list)
        file(COPY ${DALKO_BINARY_DATA_LIST_KEPT}/input_file_list DESTINATION ${DALKO_BINARY_DATA_DIR})
    endif()
    file(REMOVE_RECURSE ${DALKO_BINARY_DATA_LIST_KEPT})
endif()

# Slice positions are saved in projects: no fused multiply-adds may move them.
target_compile_options(Dalko PUBLIC -ffp-contract=off)

# juceaide's rule depends on its list of files only: regenerate when a resource
# itself changes, and make the file-name lookup safe for a null name.
add_custom_command(OUTPUT ${DALKO_BINARY_DATA_DIR}/BinaryData1.cpp APPEND
    COMMAND ${CMAKE_COMMAND} -DBINARY_DATA_SOURCE=${DALKO_BINARY_DATA_DIR}/BinaryData1.cpp
            -P ${CMAKE_SOURCE_DIR}/cmake/PatchBinaryData.cmake
    DEPENDS
        ${CMAKE_SOURCE_DIR}/Resources/Jost-500-Medium.ttf
        ${CMAKE_SOURCE_DIR}/Resources/pravik_logo.svg
        ${CMAKE_SOURCE_DIR}/cmake/PatchBinaryData.cmake)

target_compile_definitions(Dalko
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
        JUCE_MODAL_LOOPS_PERMITTED=0
        # Debian's JUCE defines the URI from the product name before the
        # generated LV2 defines are read; an absolute URI has to win.
        JucePlugin_LV2URI="${DALKO_LV2_URI}")

target_link_libraries(Dalko
    PRIVATE
        DalkoBinaryData
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_extra
        juce::juce_opengl
        PkgConfig::AUDIOLIBS
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Test and benchmark binaries link the plug-in's shared code and compile with
# its include paths and definitions, so what is tested is what ships.
add_library(DalkoForTests INTERFACE)
target_link_libraries(DalkoForTests INTERFACE Dalko DalkoBinaryData PkgConfig::AUDIOLIBS)
target_include_directories(DalkoForTests INTERFACE
    $<TARGET_PROPERTY:Dalko,INCLUDE_DIRECTORIES>)
target_compile_definitions(DalkoForTests INTERFACE
    $<TARGET_PROPERTY:Dalko,COMPILE_DEFINITIONS>)

# The Standalone starts JUCE's own application from a main() of ours, which
# first makes sure an X11 display answers and says so on stderr if none does.
find_package(X11 REQUIRED)
target_sources(Dalko_Standalone PRIVATE ${CMAKE_SOURCE_DIR}/Source/standalone/Main.cpp)
target_compile_definitions(Dalko_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
target_link_libraries(Dalko_Standalone PRIVATE X11::X11)
