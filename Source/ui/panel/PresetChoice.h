#pragma once

#include <juce_core/juce_core.h>

class DalkoAudioProcessor;
class DalkoPresetManager;

/** What choosing a preset in the panel's list does, apart from the dialog
    itself: whether to ask about the preset's loop, and starting the load as
    one undo transaction. Message thread. */
namespace PresetChoice
{
    enum class Step
    {
        load,     ///< apply the preset to the loop in use (or to none): no question
        ask,      ///< the preset's loop exists and is not the one in use: LOAD SAMPLE?
        loadLoop  ///< no loop in use and the preset's is not on disk: load it, so it is remembered as missing
    };

    struct Plan
    {
        Step step = Step::load;
        juce::File loop; ///< the preset's loop, for ask and loadLoop
    };

    /** The plan for a preset saved with samplePath (as PresetFiles::readSamplePath
        gives it; empty for none). A loop is in use when a file name is
        remembered and it is not missing; paths are compared ignoring case.
        A path to something that exists but is no regular file (a FIFO, a
        device) counts as no loop. */
    Plan plan (const DalkoAudioProcessor& processor, const juce::String& samplePath);

    /** The LOAD SAMPLE? dialog's message for the preset's loop. */
    juce::String loadSampleQuestion (const juce::File& loop);

    /** Closes an open undo gesture, begins the transaction "Load Preset: "
        + name and loads the preset, first loading loop when it is not an
        empty File. */
    void startLoad (DalkoPresetManager& manager, const juce::String& name, const juce::File& loop);
}
