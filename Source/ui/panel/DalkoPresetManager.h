#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class DalkoAudioProcessor;

/** The presets folder and the preset loader. Held by the editor panel; keeps
    no state beyond the processor it serves. Message thread only. */
class DalkoPresetManager
{
public:
    explicit DalkoPresetManager (DalkoAudioProcessor& processorToUse);

    /** ~/Documents/Dalko/Presets (the user's documents folder); not created here. */
    juce::File getPresetsDir() const;

    /** Applies the preset `name`.xml of the presets folder; when sampleToLoad is
        not an empty File, that loop is loaded first, keeping the patterns.

        A file that is missing or not a preset (see PresetFiles::readDocument)
        changes nothing. Parameter values that are not finite numbers are
        skipped and the others are brought into their parameter's range, so
        no NaN ever reaches a parameter or a control. The parameter tree's
        records of the changes reach the undo manager before this returns,
        so they join the transaction the caller began. */
    void loadPreset (const juce::String& name, const juce::File& sampleToLoad);

    DalkoAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& apvts;

private:
    JUCE_DECLARE_NON_COPYABLE (DalkoPresetManager)
};
