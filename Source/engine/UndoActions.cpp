#include "engine/UndoActions.h"
#include "engine/SliceEngine.h"
#include "PluginProcessor.h"

#include <utility>

namespace
{
    int clampScene (int index) noexcept
    {
        return juce::jlimit (0, DalkoAudioProcessor::numScenes - 1, index);
    }

    // A snapshot is recorded after its change was made, so its first perform
    // only marks it done; every later perform is a redo.
    bool isFirstPerform (bool& performedOnce) noexcept
    {
        return ! std::exchange (performedOnce, true);
    }

    // Selecting a pattern from undo always rewrites the host parameters, even
    // when the pattern is already active, because the parameter tree's own undo
    // may have left them showing something else.
    void selectAndMirror (DalkoAudioProcessor& p, int index)
    {
        p.activePattern.store (clampScene (index));
        p.patternEdits.showActivePattern();
    }

    // A settings snapshot of the active pattern, undone or redone after the
    // step's selection has mirrored it (PASTE records the slices between the
    // two settings snapshots), would leave the host parameters showing what
    // the pattern held before.
    void mirrorIfActive (DalkoAudioProcessor& p, int index)
    {
        if (clampScene (p.activePattern.load()) == index)
            p.mirrorActivePatternToApvts();
    }
}

//==============================================================================
void DalkoAudioProcessor::applySceneSnapshotForUndo (int scene, const juce::Array<int>& slices, const juce::Array<int>& steps)
{
    restoreSceneSnapshot (scene, slices, steps, scene);
}

void DalkoAudioProcessor::restoreSceneSnapshot (int scene, const juce::Array<int>& slices,
                                                const juce::Array<int>& steps, int landOn)
{
    const int i = clampScene (scene);
    auto& target = scenes[(size_t) i];
    DalkoSampleData::Ptr data = target.sample;

    if (data == nullptr || data->source == nullptr)
        return;

    {
        const auto pause = pauseAudio();
        if (! slices.isEmpty())
        {
            data->sliceStarts = slices;
            data->sliceScores = SliceEngine::computeSliceScores (data->source->buffer, slices, data->source->sampleRate);
        }

        if (! steps.isEmpty())
            target.steps = steps;
    }

    selectAndMirror (*this, landOn);
}

//==============================================================================
SceneSnapshotAction::SceneSnapshotAction (DalkoAudioProcessor& p, int index,
                                          juce::Array<int> slicesBefore, juce::Array<int> stepsBefore,
                                          juce::Array<int> slicesAfter, juce::Array<int> stepsAfter)
    : processor (p), sceneIndex (index),
      beforeSlices (std::move (slicesBefore)), beforeSteps (std::move (stepsBefore)),
      afterSlices (std::move (slicesAfter)), afterSteps (std::move (stepsAfter))
{
}

SceneSnapshotAction::~SceneSnapshotAction() = default;

bool SceneSnapshotAction::perform()
{
    if (isFirstPerform (performedOnce))
    {
        // Joining its transaction now: the actions before it say which
        // pattern the step was made on. Undo replays them in reverse and redo
        // in order, so every selecting action of the step selects that one.
        juce::Array<const juce::UndoableAction*> earlier;
        processor.undoManager.getActionsInCurrentTransaction (earlier);

        for (auto* action : earlier)
        {
            if (auto* jump = dynamic_cast<const PadJumpAction*> (action))
            {
                landOn = jump->landsOn();
                break;
            }

            if (auto* snapshot = dynamic_cast<const SceneSnapshotAction*> (action))
            {
                landOn = snapshot->landsOn();
                break;
            }
        }

        return true;
    }

    processor.restoreSceneSnapshot (sceneIndex, afterSlices, afterSteps, landsOn());
    return true;
}

bool SceneSnapshotAction::undo()
{
    processor.restoreSceneSnapshot (sceneIndex, beforeSlices, beforeSteps, landsOn());
    return true;
}

int SceneSnapshotAction::getSizeInUnits()
{
    return 1 + beforeSlices.size() + beforeSteps.size() + afterSlices.size() + afterSteps.size();
}

int SceneSnapshotAction::landsOn() const noexcept
{
    return clampScene (landOn >= 0 ? landOn : sceneIndex);
}

//==============================================================================
PlaybackSnapshotAction::PlaybackSnapshotAction (DalkoAudioProcessor& p, int index,
                                                const PlaybackValues& valuesBefore, const PlaybackValues& valuesAfter)
    : processor (p), sceneIndex (index), before (valuesBefore), after (valuesAfter)
{
}

PlaybackSnapshotAction::~PlaybackSnapshotAction() = default;

void PlaybackSnapshotAction::apply (const PlaybackValues& v)
{
    const int i = clampScene (sceneIndex);
    processor.scenes[(size_t) i].setPlaybackValues (v);
    mirrorIfActive (processor, i);
}

bool PlaybackSnapshotAction::perform()
{
    if (isFirstPerform (performedOnce))
        return true;

    apply (after);
    return true;
}

bool PlaybackSnapshotAction::undo()
{
    apply (before);
    return true;
}

int PlaybackSnapshotAction::getSizeInUnits() { return 1; }

//==============================================================================
SlicingSnapshotAction::SlicingSnapshotAction (DalkoAudioProcessor& p, int index,
                                              const SlicingValues& valuesBefore, const SlicingValues& valuesAfter)
    : processor (p), sceneIndex (index), before (valuesBefore), after (valuesAfter)
{
}

SlicingSnapshotAction::~SlicingSnapshotAction() = default;

void SlicingSnapshotAction::apply (const SlicingValues& v)
{
    const int i = clampScene (sceneIndex);
    processor.scenes[(size_t) i].setSlicingValues (v);
    mirrorIfActive (processor, i);
}

bool SlicingSnapshotAction::perform()
{
    if (isFirstPerform (performedOnce))
        return true;

    apply (after);
    return true;
}

bool SlicingSnapshotAction::undo()
{
    apply (before);
    return true;
}

int SlicingSnapshotAction::getSizeInUnits() { return 1; }

//==============================================================================
PadJumpAction::PadJumpAction (DalkoAudioProcessor& p, int padIndex)
    : processor (p), pad (padIndex)
{
}

PadJumpAction::~PadJumpAction() = default;

bool PadJumpAction::perform()
{
    selectAndMirror (processor, pad);
    return true;
}

bool PadJumpAction::undo()
{
    selectAndMirror (processor, pad);
    return true;
}

int PadJumpAction::getSizeInUnits() { return 1; }

int PadJumpAction::landsOn() const noexcept { return clampScene (pad); }
