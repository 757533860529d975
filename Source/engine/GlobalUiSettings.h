#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The per-user settings file shared by every instance on the machine: the
    editor scale and the default sample folder. Message thread only. */
class GlobalUiSettings
{
public:
    /** A setting copied into the parameter tree's state at start. */
    struct Key
    {
        juce::String name;
        int kind = 0; ///< 0: read as a double; anything else: read as an int
    };

    /** The options the settings file is opened with. */
    static juce::PropertiesFile::Options makeOptions();

    GlobalUiSettings();

    /** Copies every key the file holds into the given state tree, without undo. */
    void copyKeysInto (juce::ValueTree& state) const;

    juce::Array<Key> keys;
    std::unique_ptr<juce::PropertiesFile> file;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalUiSettings)
};
