// The pattern pads: selecting and locking patterns, the pad menu (COPY, PASTE,
// CLEAR) and the SHUFFLE and RANDOMIZE buttons. Message thread only.
//
// Every change of steps or slices is made while processing is suspended, and
// each changed aspect is handed to the undo manager as one action after the
// change is made, so a click joins the transaction its mouse press began.
#include "DalkoEditorContent.h"
#include "MarkerSnapping.h"

#include "PluginProcessor.h"
#include "engine/SliceEngine.h"
#include "engine/UndoActions.h"

#include <algorithm>

namespace
{
    enum PadMenuItem
    {
        copyItem = 1,
        pasteItem = 2,
        clearItem = 4
    };

    int clampPad (int index) noexcept
    {
        return juce::jlimit (0, DalkoAudioProcessor::numScenes - 1, index);
    }

    /** COPY always; PASTE only while the clipboard holds a pattern; on a
        locked pad the editing items stay visible but say why they are off. */
    juce::PopupMenu buildPadMenu (bool clipboardHasData, bool locked)
    {
        juce::PopupMenu menu;
        menu.addItem (copyItem, "COPY", true, false);

        if (clipboardHasData)
            menu.addItem (pasteItem, locked ? "UNLOCK TO PASTE" : "PASTE", ! locked, false);

        menu.addItem (clearItem, locked ? "UNLOCK TO CLEAR" : "CLEAR", ! locked, false);
        return menu;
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

    /** New random steps for a pattern of the same length: each step a rest
        (18 %), a repeat of the last played slice (32 %, not for the first
        step) or a uniform pick (50 %). The order of the draws is fixed, so a
        seeded generator gives the same pattern every time. */
    juce::Array<int> randomSteps (int count, std::mt19937& rng)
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

    void copyPattern (DalkoAudioProcessor& processor, int p)
    {
        const auto& scene = processor.scenes[(size_t) p];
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

    void pastePattern (DalkoAudioProcessor& processor, int p)
    {
        const auto& clip = sSceneClipboard;
        auto& scene = processor.scenes[(size_t) p];
        DalkoSampleData::Ptr data = scene.sample;

        // The lock is asked again: it may have changed while the menu was open.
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
        // scoring happen before processing is suspended, so the silent stretch
        // stays short.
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

        processor.suspendProcessing (true);

        data->bars.store (bars, std::memory_order_relaxed);
        data->bpm.store (bpm, std::memory_order_relaxed);

        if (! starts.isEmpty())
        {
            data->sliceStarts.swapWith (starts);
            data->sliceScores.swapWith (scores);
            scene.steps = clip.steps;
        }

        const int n = data->sliceStarts.size();
        scene.steps = dkStepsAfterReslice (scene.steps, n);

        processor.suspendProcessing (false);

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

    void clearPattern (DalkoAudioProcessor& processor, int p)
    {
        auto& scene = processor.scenes[(size_t) p];
        DalkoSampleData::Ptr data = scene.sample;

        if (processor.padLocks[(size_t) p].load() || data == nullptr)
            return;

        auto steps = sliceOrder (data->sliceStarts.size());
        const auto beforeSteps = scene.steps;

        processor.suspendProcessing (true);
        scene.steps = steps;
        processor.suspendProcessing (false);

        processor.undoManager.perform (new SceneSnapshotAction (processor, p, {}, beforeSteps, {}, steps));

        if (p == processor.activePattern.load())
            processor.mirrorActivePatternToApvts();
    }

    bool takesStepEdits (const DalkoAudioProcessor& processor, int a)
    {
        const auto& data = processor.scenes[(size_t) a].sample;
        return data != nullptr && ! data->sliceStarts.isEmpty() && ! processor.padLocks[(size_t) a].load();
    }
}

//==============================================================================
void DalkoEditorContent::handlePadClicked (int index, juce::Colour colour)
{
    // The processor's timer mirrors the new pattern into the host parameters;
    // the refresh shows it.
    processor.activePattern.store (clampPad (index));
    padFlashOverlay.startFlash (colour);
}

void DalkoEditorContent::handleLockClicked (int index)
{
    const int p = clampPad (index);
    processor.padLocks[(size_t) p].store (lockButtons[(size_t) p].getToggleState());
}

//==============================================================================
void DalkoEditorContent::showPadContextMenu (int pad)
{
    const int p = clampPad (pad);
    auto menu = buildPadMenu (sSceneClipboard.hasData, processor.padLocks[(size_t) p].load());
    menu.setLookAndFeel (&theme);

    // The menu may outlive the panel (the window can close while it is open).
    juce::Component::SafePointer<DalkoEditorContent> safeThis (this);
    auto onResult = [safeThis, pad] (int result)
    {
        if (auto* panel = safeThis.getComponent())
            panel->handlePadMenuResult (pad, result);
    };

    if (padMenuPresenter != nullptr)
        padMenuPresenter (menu, std::move (onResult));
    else
        menu.showMenuAsync (juce::PopupMenu::Options(), std::move (onResult));
}

void DalkoEditorContent::handlePadMenuResult (int pad, int result)
{
    switch (result)
    {
        case copyItem:  copyPattern (processor, clampPad (pad)); break;
        case pasteItem: pastePattern (processor, clampPad (pad)); break;
        case clearItem: clearPattern (processor, clampPad (pad)); break;
        default: break;
    }
}

//==============================================================================
void DalkoEditorContent::handleShuffle()
{
    const int a = clampPad (processor.activePattern.load());

    if (takesStepEdits (processor, a))
    {
        auto& scene = processor.scenes[(size_t) a];
        const auto beforeSteps = scene.steps;

        // Shuffled into a copy, then swapped in under one short suspension.
        auto steps = beforeSteps;
        processor.musicalShuffleInto (steps, scene.sample);

        processor.suspendProcessing (true);
        scene.steps = steps;
        processor.suspendProcessing (false);

        processor.undoManager.perform (new SceneSnapshotAction (processor, a, {}, beforeSteps, {}, steps));
    }

    // Flashes also when it refused: the click was seen.
    shuffleButton.startFlash();
}

void DalkoEditorContent::handleRandomize()
{
    const int a = clampPad (processor.activePattern.load());

    if (takesStepEdits (processor, a))
    {
        auto& scene = processor.scenes[(size_t) a];
        const auto beforeSteps = scene.steps;
        auto steps = randomSteps (beforeSteps.size(), processor.shuffleRng);

        processor.suspendProcessing (true);
        scene.steps = steps;
        processor.suspendProcessing (false);

        processor.undoManager.perform (new SceneSnapshotAction (processor, a, {}, beforeSteps, {}, steps));
    }

    randomizeButton.startFlash();
}
