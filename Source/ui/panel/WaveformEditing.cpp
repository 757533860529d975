/*
 * Turns a proposed marker position into a sample index of the active pattern's loop, and passes
 * edited marker lists on as they come. The active pattern is looked up at each call, so a pattern
 * change counts from the next snap.
 */
#include "DalkoEditorContent.h"

#include "PluginProcessor.h"
#include "engine/MarkerSnapping.h"

// The waveform view's marker callbacks: where a marker lands (after the SNAP
// toggle), and handing an edited marker list to PatternEdits::applySlices.

namespace
{
    bool holdsLoop (const DalkoSampleData::Ptr& data)
    {
        return data != nullptr && data->source != nullptr;
    }
}

int DalkoEditorContent::handleSnapPosition (int position)
{
    const int a = juce::jlimit (0, DalkoAudioProcessor::numScenes - 1, processor.activePattern.load());
    const DalkoSampleData::Ptr data = processor.scenes[(size_t) a].sample;

    // Without a loop there is nothing to snap to, so the position goes back unchanged, not even
    // limited.
    if (! holdsLoop (data))
        return position;

    const auto& audio = data->source->buffer;
    const int length = audio.getNumSamples();

    // Returning here also spares the limit below an upper bound of -1 for an empty buffer.
    if (length < 2)
        return 0;

    const int p = juce::jlimit (0, length - 1, position);

    if (snapGridButton.getToggleState())
    {
        const auto raw = processor.snapDivParam != nullptr ? processor.snapDivParam->load() : 0.0f;
        return dkNearestGridLine (p, length, data->bpm.load(), dkSnapDivisionIndex (raw), data->source->sampleRate);
    }

    return dkNearestZeroCrossing (audio, data->source->sampleRate, p);
}

void DalkoEditorContent::handleSlicesEdited (const juce::Array<int>& markers)
{
    processor.patternEdits.applySlices (markers);
}
