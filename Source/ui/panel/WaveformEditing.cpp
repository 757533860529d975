#include "DalkoEditorContent.h"

#include "PluginProcessor.h"
#include "engine/SliceEngine.h"
#include "engine/UndoActions.h"
#include "ui/panel/MarkerSnapping.h"

#include <vector>

// The waveform view's marker callbacks: where a marker lands, and what an
// edited marker list does to the active pattern (and, in GLOBAL scope, to
// every other unlocked pattern holding a loop). Scores and steps are prepared
// before processing is suspended; the brackets only swap lists.

namespace
{
    /** One pattern's slicing edit: what it held, and what it gets. */
    struct PatternEdit
    {
        int index = 0;
        DalkoSampleData::Ptr data;
        juce::Array<int> beforeSlices, beforeSteps;
        juce::Array<int> slices, steps;
        juce::Array<float> scores;

        /** Copies of slices and steps that install swaps in (and the lists
            replaced come out in), so the bracket neither allocates nor frees. */
        juce::Array<int> slicesToSwap, stepsToSwap;
    };

    PatternEdit prepareEdit (int index, const PatternScene& scene, DalkoSampleData::Ptr data,
                             const juce::Array<int>& markers)
    {
        PatternEdit edit;
        edit.index = index;
        edit.beforeSlices = data->sliceStarts;
        edit.beforeSteps = scene.steps;

        const auto& source = *data->source;
        edit.slices = dkSliceStartsFromMarkers (markers, source.buffer.getNumSamples());
        edit.scores = SliceEngine::computeSliceScores (source.buffer, edit.slices, source.sampleRate);
        edit.steps = dkStepsAfterReslice (edit.beforeSteps, edit.slices.size());
        edit.slicesToSwap = edit.slices;
        edit.stepsToSwap = edit.steps;
        edit.data = std::move (data);
        return edit;
    }

    /** Installs an edit by swapping lists; processing is suspended. */
    void install (PatternEdit& edit, PatternScene& scene)
    {
        edit.data->sliceStarts.swapWith (edit.slicesToSwap);
        edit.data->sliceScores.swapWith (edit.scores);
        scene.steps.swapWith (edit.stepsToSwap);
    }

    bool holdsLoop (const DalkoSampleData::Ptr& data)
    {
        return data != nullptr && data->source != nullptr;
    }
}

int DalkoEditorContent::handleSnapPosition (int position)
{
    const int a = juce::jlimit (0, DalkoAudioProcessor::numScenes - 1, processor.activePattern.load());
    const DalkoSampleData::Ptr data = processor.scenes[(size_t) a].sample;

    if (! holdsLoop (data))
        return position;

    const auto& audio = data->source->buffer;
    const int length = audio.getNumSamples();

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
    const int a = juce::jlimit (0, DalkoAudioProcessor::numScenes - 1, processor.activePattern.load());
    auto& scenes = processor.scenes;
    DalkoSampleData::Ptr activeData = scenes[(size_t) a].sample;

    if (! holdsLoop (activeData))
        return;

    // The active pattern takes the edit even when it is locked.
    auto active = prepareEdit (a, scenes[(size_t) a], std::move (activeData), markers);

    processor.suspendProcessing (true);
    install (active, scenes[(size_t) a]);
    processor.suspendProcessing (false);

    processor.uiSliceCount.store (active.slices.size());

    {
        // The view already shows these markers: no new overview, no version.
        auto thumbStarts = active.slices;
        const juce::ScopedLock sl (processor.thumbLock);
        processor.thumbSliceStarts.swapWith (thumbStarts);
    }

    // GLOBAL: every other unlocked pattern holding a loop, cut at the same
    // places (those inside its own loop), in one further bracket.
    std::vector<PatternEdit> others;

    if (processor.editScopeGlobal.load())
    {
        for (int l = 0; l < DalkoAudioProcessor::numScenes; ++l)
        {
            if (l == a || processor.padLocks[(size_t) l].load())
                continue;

            DalkoSampleData::Ptr data = scenes[(size_t) l].sample;
            if (holdsLoop (data))
                others.push_back (prepareEdit (l, scenes[(size_t) l], std::move (data), active.slices));
        }

        if (! others.empty())
        {
            processor.suspendProcessing (true);
            for (auto& edit : others)
                install (edit, scenes[(size_t) edit.index]);
            processor.suspendProcessing (false);
        }
    }

    // One action per pattern, all joining the transaction the mouse press
    // began: one undo step. The active pattern's comes first, so it is undone
    // last and the edited pattern ends up active.
    auto& undo = processor.undoManager;
    undo.perform (new SceneSnapshotAction (processor, a, active.beforeSlices, active.beforeSteps,
                                           active.slices, active.steps));

    for (auto& edit : others)
        undo.perform (new SceneSnapshotAction (processor, edit.index, edit.beforeSlices, edit.beforeSteps,
                                               edit.slices, edit.steps));
}
