// Selecting and locking patterns, the pad menu (COPY, PASTE, CLEAR), SHUFFLE
// and RANDOMIZE, the undo gesture and the forced mirror. Message thread only.
#include "engine/PatternEdits.h"

#include "PluginProcessor.h"
#include "engine/SliceEngine.h"
#include "engine/UndoActions.h"
#include "engine/MarkerSnapping.h"

#include <algorithm>

namespace
{
    int clampPad (int index) noexcept
    {
        return juce::jlimit (0, DalkoAudioProcessor::numScenes - 1, index);
    }

    juce::Array<int> sliceOrder (int numSlices)
    {
        juce::Array<int> steps;
        const int n = juce::jmax (numSlices, 1);
        steps.ensureStorageAllocated (n);

        for (int k = 0; k < n; ++k)
            steps.add (k);

        return steps;
    }

    /** One raw 32-bit draw as a single-precision fraction of 2^32. */
    float drawFraction (std::mt19937& rng)
    {
        return (float) rng() * 0x1p-32f;
    }
}

//==============================================================================
PatternEdits::PatternEdits (DalkoAudioProcessor& processorToEdit) : processor (processorToEdit)
{
}

int PatternEdits::pausesSoFar() const noexcept
{
    return processor.audioPauses.begun;
}

//==============================================================================
void PatternEdits::choosePad (int pad)
{
    processor.activePattern.store (clampPad (pad));
}

void PatternEdits::setLocked (int pad, bool locked)
{
    processor.padLocks[(size_t) clampPad (pad)].store (locked);
}

//==============================================================================
void PatternEdits::copy (int pad)
{
    const auto& scene = processor.scenes[(size_t) clampPad (pad)];
    DalkoSampleData::Ptr data = scene.sample;

    if (data == nullptr)
        return;

    auto& clip = sSceneClipboard;
    clip.sliceStarts = data->sliceStarts;
    clip.steps = scene.steps;

    const auto slicing = scene.getSlicingValues();
    clip.threshold = slicing.threshold;
    clip.sliceMode = slicing.sliceMode;
    clip.gridDiv = slicing.gridDiv;
    clip.bars = slicing.bars;

    const auto playback = scene.getPlaybackValues();
    clip.pitch = playback.pitch;
    clip.attack = playback.attack;
    clip.release = playback.release;
    clip.chance = playback.chance;
    clip.reverse = playback.reverse;
    clip.pitchPreserve = playback.pitchPreserve;

    clip.hasData = true;
}

void PatternEdits::paste (int pad)
{
    const int p = clampPad (pad);
    const auto& clip = sSceneClipboard;
    auto& scene = processor.scenes[(size_t) p];
    DalkoSampleData::Ptr data = scene.sample;

    // The lock is asked here, not by the menu: it may have changed while the
    // menu was open.
    if (processor.padLocks[(size_t) p].load() || ! clip.hasData || data == nullptr || data->source == nullptr)
        return;

    const auto& source = *data->source;
    const int length = source.buffer.getNumSamples();

    const auto beforeSlices = data->sliceStarts;
    const auto beforeSteps = scene.steps;
    const auto beforeSlicing = scene.getSlicingValues();
    const auto beforePlayback = scene.getPlaybackValues();

    scene.setSlicingValues ({ clip.threshold, clip.sliceMode, clip.gridDiv, clip.bars });
    scene.setPlaybackValues ({ clip.pitch, clip.attack, clip.release, clip.chance, clip.reverse, clip.pitchPreserve });

    // Only the copied slices that fit this pad's loop survive (the pattern
    // may come from another instance with a longer loop). Sorting and
    // scoring happen before the pause, so the silent stretch stays short.
    const bool anyFits = std::any_of (clip.sliceStarts.begin(), clip.sliceStarts.end(),
                                      [length] (int v) { return v >= 0 && v < length; });
    juce::Array<int> starts;
    juce::Array<float> scores;
    if (anyFits)
    {
        starts = dkSliceStartsFromMarkers (clip.sliceStarts, length);
        scores = SliceEngine::computeSliceScores (source.buffer, starts, source.sampleRate);
    }

    const int bars = juce::jmax (scene.bars.load (std::memory_order_relaxed), 1);
    const double bpm = SliceEngine::loopTempo (length, source.sampleRate, bars);

    int n = 0;
    {
        const auto pause = processor.pauseAudio();

        data->bars.store (bars, std::memory_order_relaxed);
        data->bpm.store (bpm, std::memory_order_relaxed);

        if (! starts.isEmpty())
        {
            data->sliceStarts.swapWith (starts);
            data->sliceScores.swapWith (scores);
            scene.steps = clip.steps;
        }

        n = data->sliceStarts.size();
        scene.steps = dkStepsAfterReslice (scene.steps, n);
    }

    // Shows this pad's slicing on the waveform view, also when it is not
    // the active one.
    processor.uiSliceCount.store (n);
    processor.rebuildWaveformThumb (data);
    ++processor.slicingVersion;

    auto& um = processor.undoManager;
    um.perform (new SlicingSnapshotAction (processor, p, beforeSlicing, scene.getSlicingValues()));
    um.perform (new SceneSnapshotAction (processor, p, beforeSlices, beforeSteps, data->sliceStarts, scene.steps));
    um.perform (new PlaybackSnapshotAction (processor, p, beforePlayback, scene.getPlaybackValues()));

    if (p == processor.activePattern.load())
        processor.mirrorActivePatternToApvts();
}

void PatternEdits::clear (int pad)
{
    const int p = clampPad (pad);
    DalkoSampleData::Ptr data = processor.scenes[(size_t) p].sample;

    if (processor.padLocks[(size_t) p].load() || data == nullptr)
        return;

    replaceSteps (p, sliceOrder (data->sliceStarts.size()));

    if (p == processor.activePattern.load())
        processor.mirrorActivePatternToApvts();
}

//==============================================================================
bool PatternEdits::takesStepEdits (int pattern) const
{
    const auto& data = processor.scenes[(size_t) pattern].sample;
    return data != nullptr && ! data->sliceStarts.isEmpty() && ! processor.padLocks[(size_t) pattern].load();
}

void PatternEdits::replaceSteps (int pattern, const juce::Array<int>& steps)
{
    auto& scene = processor.scenes[(size_t) pattern];
    const auto beforeSteps = scene.steps;

    {
        const auto pause = processor.pauseAudio();
        scene.steps = steps;
    }

    processor.undoManager.perform (new SceneSnapshotAction (processor, pattern, {}, beforeSteps, {}, steps));
}

bool PatternEdits::shuffle()
{
    const int a = clampPad (processor.activePattern.load());
    if (! takesStepEdits (a))
        return false;

    // Shuffled into a copy, then swapped in under one short pause.
    auto& scene = processor.scenes[(size_t) a];
    auto steps = scene.steps;
    processor.musicalShuffleInto (steps, scene.sample);
    replaceSteps (a, steps);
    return true;
}

bool PatternEdits::randomize()
{
    const int a = clampPad (processor.activePattern.load());
    if (! takesStepEdits (a))
        return false;

    replaceSteps (a, randomSteps (processor.scenes[(size_t) a].steps.size(), processor.shuffleRng));
    return true;
}

juce::Array<int> PatternEdits::randomSteps (int count, std::mt19937& rng)
{
    juce::Array<int> steps;
    if (count <= 0)
        return steps;

    constexpr float restBelow = 0.18f;
    constexpr float repeatBelow = 0.5f;

    std::uniform_int_distribution<int> pick (0, count - 1);
    steps.ensureStorageAllocated (count);

    const int fallback = pick (rng);

    const float first = drawFraction (rng);
    steps.add (first < restBelow ? -1 : pick (rng));

    int last = steps[0] >= 0 ? steps[0] : fallback;

    for (int k = 1; k < count; ++k)
    {
        const float x = drawFraction (rng);
        int step;

        if (x < restBelow)
            step = -1;
        else if (x < repeatBelow)
            step = last;
        else
            step = pick (rng);

        steps.add (step);

        if (step >= 0)
            last = step;
    }

    return steps;
}

//==============================================================================
void PatternEdits::closeUndoGesture (const juce::String& nextTransaction)
{
    auto& p = processor;

    // The re-slices and snapshots the last edits asked the timer for belong
    // to their gesture, however soon the next press comes.
    p.runDeferredWorkNow();

    // The parameter tree records value changes only when it writes them into
    // its state, on a timer of its own. Written now, the last gesture's
    // changes stay in its own undo step rather than joining the next one.
    p.apvts.copyState();

    // A gesture that changed per-pattern parameters opened with a jump to the
    // pattern it edited; closing it with a second jump makes undo and redo of
    // the whole step land on that pattern in both directions.
    if (p.padJumpRecorded.load())
    {
        const int shown = p.activePattern.load();
        p.undoManager.perform (new PadJumpAction (p, p.padJumpIndex));

        // The jump must not take the user away from a pattern selected since
        // (by MIDI): the press goes on with the one that is playing.
        if (shown != p.padJumpIndex)
        {
            p.activePattern.store (shown);
            showActivePattern();
        }
    }

    p.padJumpRecorded.store (false);
    p.undoManager.beginNewTransaction (nextTransaction);
}

void PatternEdits::showActivePattern()
{
    processor.lastMirroredPattern = -1;
    processor.mirrorActivePatternToApvts();
    processor.lastMirroredPattern = processor.activePattern.load();
}
