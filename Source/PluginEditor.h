#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class DalkoAudioProcessor;

/** The plug-in window. Until the panel exists it shows the host parameters. */
class DalkoAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit DalkoAudioProcessorEditor (DalkoAudioProcessor&);
    ~DalkoAudioProcessorEditor() override;

    void resized() override;

private:
    juce::GenericAudioProcessorEditor generic;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DalkoAudioProcessorEditor)
};
