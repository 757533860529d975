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
        not an empty File, that loop is loaded first, keeping the patterns. */
    void loadPreset (const juce::String& name, const juce::File& sampleToLoad);

    DalkoAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& apvts;

private:
    JUCE_DECLARE_NON_COPYABLE (DalkoPresetManager)
};
