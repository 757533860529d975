// The listener on the ten per-pattern parameters. It runs on whichever thread
// changed the parameter (possibly the audio thread during host automation), so
// it only stores values and raises flags: no lock, no suspension, and no
// allocation except for the pad-jump action, which is made on the message
// thread alone.
#include "PluginProcessor.h"
#include "engine/SliceEngine.h"
#include "engine/UndoActions.h"

namespace
{
    constexpr int changedBit = 0x1;
    constexpr int resliceBit = 0x100;
    constexpr int tempoBit   = 0x10000;
    constexpr int resultMask = 0xffffff;

    bool isPlaybackParameter (const juce::String& id)
    {
        return id == "pitch" || id == "reverse" || id == "attack"
            || id == "release" || id == "chance" || id == "pitchPreserve";
    }
}

bool DalkoAudioProcessor::normalisedValuesDiffer (const juce::RangedAudioParameter& parameter, float a, float b)
{
    return std::abs (parameter.convertTo0to1 (a) - parameter.convertTo0to1 (b)) > 1.0e-4f;
}

int DalkoAudioProcessor::applyParamToScene (const juce::String& id, PatternScene& scene)
{
    const auto floatChanged = [this, &id] (std::atomic<float>& field, float value, std::memory_order order)
    {
        const auto old = field.exchange (value, order);

        if (auto* parameter = apvts.getParameter (id))
            return normalisedValuesDiffer (*parameter, value, old);

        return value != old;
    };

    const auto boolChanged = [] (std::atomic<bool>& field, bool value, std::memory_order order)
    {
        return field.exchange (value, order) != value;
    };

    const auto intChanged = [] (std::atomic<int>& field, int value)
    {
        return field.exchange (value, std::memory_order_relaxed) != value;
    };

    constexpr auto playback = std::memory_order_seq_cst;
    constexpr auto wholeValue = std::memory_order_relaxed;
    const auto grid = [&scene] { return scene.sliceMode.load (wholeValue); };

    if (id == "pitch")    return floatChanged (scene.pitch,   pitchParam->load(),   playback) ? changedBit : 0;
    if (id == "attack")   return floatChanged (scene.attack,  attackParam->load(),  playback) ? changedBit : 0;
    if (id == "release")  return floatChanged (scene.release, releaseParam->load(), playback) ? changedBit : 0;
    if (id == "chance")   return floatChanged (scene.chance,  chanceParam->load(),  playback) ? changedBit : 0;

    if (id == "reverse")
        return boolChanged (scene.reverse, reverseParam->load() > 0.5f, playback) ? changedBit : 0;

    if (id == "pitchPreserve")
        return boolChanged (scene.pitchPreserve, pitchPreserveParam->load() > 0.5f, playback) ? changedBit : 0;

    if (id == "threshold")
    {
        if (! floatChanged (scene.threshold, thresholdParam->load(), wholeValue))
            return 0;

        return grid() ? changedBit : (changedBit | resliceBit);
    }

    if (id == "sliceMode")
        return boolChanged (scene.sliceMode, sliceModeParam->load() > 0.5f, wholeValue) ? (changedBit | resliceBit) : 0;

    if (id == "gridDiv")
    {
        if (! intChanged (scene.gridDiv, (int) gridDivParam->load()))
            return 0;

        return grid() ? (changedBit | resliceBit) : changedBit;
    }

    if (id == "bars")
    {
        if (! intChanged (scene.bars, (int) barsParam->load()))
            return 0;

        return grid() ? (changedBit | resliceBit) : (changedBit | tempoBit);
    }

    return 0;
}

void DalkoAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    const int a = juce::jlimit (0, numScenes - 1, activePattern.load());
    const int r = applyParamToScene (parameterID, scenes[(size_t) a]) & resultMask;

    if (r >= tempoBit)
        bpmDirty.store (true);

    const bool playback = isPlaybackParameter (parameterID);

    // The thread is tested first: the undo manager may only be asked on the
    // message thread. An undo or redo replays an edit whose transaction holds
    // what it did to every pattern (slices, steps and settings, each pattern's
    // own), so a replayed value lands on the active pattern alone, whatever
    // the scope is now, and requests nothing: a recording made now would
    // discard the redo history.
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    const bool replaying = onMessageThread && undoManager.isPerformingUndoRedo();

    // The pattern mirror's own writes only show a pattern: like a restore's,
    // they spread nothing, request no re-slice and record nothing.
    const bool mirrorEcho = onMessageThread && mirroringPattern.load();
    const bool restoring = restoringState.load() || mirrorEcho;

    if (editScopeGlobal.load() && (r & changedBit) != 0 && ! restoring && ! replaying)
    {
        for (int i = 0; i < numScenes; ++i)
        {
            if (i == a || padLocks[(size_t) i].load())
                continue;

            auto& scene = scenes[(size_t) i];

            // What the spread changes on this pattern is recorded by the timer
            // as one settings snapshot per pattern, from the values before the
            // first change it has not recorded yet. Two threads may spread at
            // once (host automation and the editor); only the one that claims
            // the pattern writes its before-value.
            auto& busy = playback ? playbackBeforeBusy[(size_t) i] : slicingBeforeBusy[(size_t) i];
            auto& taken = playback ? playbackSnapshotTaken[(size_t) i] : slicingSnapshotTaken[(size_t) i];
            const bool recordsBefore = ! busy.exchange (true, std::memory_order_acquire);

            if (recordsBefore && ! taken.load())
            {
                if (playback)
                    playbackBefore[(size_t) i] = scene.getPlaybackValues();
                else
                    slicingBefore[(size_t) i] = scene.getSlicingValues();
            }

            const int c = applyParamToScene (parameterID, scene) & resultMask;

            if ((c & resliceBit) != 0)
                sceneReslicePending[(size_t) i].store (true);

            if (recordsBefore)
            {
                if ((c & changedBit) != 0)
                {
                    taken.store (true);
                    (playback ? playbackSnapshotPending : slicingSnapshotPending).store (true);
                }

                busy.store (false, std::memory_order_release);
            }

            if (c >= tempoBit)
            {
                if (auto* data = scene.sample.get(); data != nullptr && data->source != nullptr)
                {
                    const int bars = juce::jmax (scene.bars.load (std::memory_order_relaxed), 1);
                    const auto& source = *data->source;
                    data->bars.store (bars, std::memory_order_relaxed);
                    data->bpm.store (SliceEngine::loopTempo (source.buffer.getNumSamples(), source.sampleRate, bars),
                                     std::memory_order_relaxed);
                }
            }
        }

        if ((r & resliceBit) != 0)
            sceneReslicePending[(size_t) a].store (true);

        for (const auto& pending : sceneReslicePending)
        {
            if (pending.load())
            {
                resliceOthersPending.store (true);
                break;
            }
        }
    }
    else if ((r & resliceBit) != 0 && ! replaying && ! mirrorEcho)
    {
        resliceActivePending.store (true);
    }

    if ((r & changedBit) != 0 && onMessageThread && ! padJumpRecorded.load()
        && ! undoManager.isPerformingUndoRedo() && ! restoring)
    {
        padJumpRecorded.store (true);
        padJumpIndex = a;
        undoManager.perform (new PadJumpAction (*this, a));
    }
}
