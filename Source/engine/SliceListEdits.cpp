// A marker list edited on the waveform view, applied to the active pattern
// and, in GLOBAL scope, to every other unlocked pattern holding a loop.
// Scores and steps of every touched pattern are prepared first; the one pause
// only swaps lists. Message thread only.
#include "engine/PatternEdits.h"

#include "PluginProcessor.h"
#include "engine/MarkerSnapping.h"
#include "engine/SliceEngine.h"
#include "engine/UndoActions.h"

#include <vector>

namespace
{
    /** One pattern's slicing edit: what it held, and what it gets. */
    struct SliceListEdit
    {
        int index = 0;
        DalkoSampleData::Ptr data;
        juce::Array<int> beforeSlices, beforeSteps;
        juce::Array<int> slices, steps;
        juce::Array<float> scores;

        /** Copies of slices and steps that install swaps in (and the lists
            replaced come out in), so the pause neither allocates nor frees. */
        juce::Array<int> slicesToSwap, stepsToSwap;
    };

    SliceListEdit prepareEdit (int index, const PatternScene& scene, DalkoSampleData::Ptr data,
                               const juce::Array<int>& markers)
    {
        SliceListEdit edit;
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
    void install (SliceListEdit& edit, PatternScene& scene)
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

void PatternEdits::applySlices (const juce::Array<int>& markers)
{
    auto& p = processor;
    const int a = juce::jlimit (0, DalkoAudioProcessor::numScenes - 1, p.activePattern.load());
    auto& scenes = p.scenes;
    DalkoSampleData::Ptr activeData = scenes[(size_t) a].sample;

    if (! holdsLoop (activeData))
        return;

    // The active pattern takes the edit even when it is locked.
    auto active = prepareEdit (a, scenes[(size_t) a], std::move (activeData), markers);

    // GLOBAL: every other unlocked pattern holding a loop, cut at the same
    // places (those inside its own loop). Each pattern has data of its own,
    // so preparing them before the active one is installed reads the same.
    std::vector<SliceListEdit> others;

    if (p.editScopeGlobal.load())
    {
        for (int l = 0; l < DalkoAudioProcessor::numScenes; ++l)
        {
            if (l == a || p.padLocks[(size_t) l].load())
                continue;

            DalkoSampleData::Ptr data = scenes[(size_t) l].sample;
            if (holdsLoop (data))
                others.push_back (prepareEdit (l, scenes[(size_t) l], std::move (data), active.slices));
        }
    }

    {
        const auto pause = processor.pauseAudio();
        install (active, scenes[(size_t) a]);
        for (auto& edit : others)
            install (edit, scenes[(size_t) edit.index]);
    }

    p.uiSliceCount.store (active.slices.size());

    {
        // The view already shows these markers: no new overview, no version.
        auto thumbStarts = active.slices;
        const juce::ScopedLock sl (p.thumbLock);
        p.thumbSliceStarts.swapWith (thumbStarts);
    }

    // One action per pattern, all joining the transaction the mouse press
    // began: one undo step. The active pattern's comes first, so it is undone
    // last and the edited pattern ends up active.
    auto& undo = p.undoManager;
    undo.perform (new SceneSnapshotAction (p, a, active.beforeSlices, active.beforeSteps,
                                           active.slices, active.steps));

    for (auto& edit : others)
        undo.perform (new SceneSnapshotAction (p, edit.index, edit.beforeSlices, edit.beforeSteps,
                                               edit.slices, edit.steps));
}
