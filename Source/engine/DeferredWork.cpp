// The processor's 33 ms message-thread timer: carries out what the parameter
// listener requested (re-slicing, tempo, undo snapshots) and mirrors a newly
// active pattern into the host parameters.
#include "PluginProcessor.h"
#include "engine/SliceEngine.h"
#include "engine/UndoActions.h"

namespace
{
    // A fresh slicing gives the pattern one step per slice, unless it already
    // has as many steps as there are slices.
    void renewStepsIfCountChanged (PatternScene& scene, const DalkoSampleData& data)
    {
        const int n = juce::jmax (data.sliceStarts.size(), 1);

        if (scene.steps.size() == n)
            return;

        scene.steps.clearQuick();
        for (int k = 0; k < n; ++k)
            scene.steps.add (k);
    }
}

void DalkoAudioProcessor::timerCallback()
{
    // A host call running on another thread has the engine: this tick is
    // skipped and its requests wait for the next one.
    const HostCallGuard::TimerTick tick (hostCallGuard);
    if (! tick.mayRun())
        return;

    const auto activeIndex = [this] { return juce::jlimit (0, numScenes - 1, activePattern.load()); };

    // 1 and 2: the active pattern. A tempo request met by a re-slice request
    // waits for the next tick.
    if (resliceActivePending.exchange (false))
    {
        const int a = activeIndex();
        auto& scene = scenes[(size_t) a];

        if (DalkoSampleData::Ptr data = scene.sample)
        {
            const auto beforeSlices = data->sliceStarts;
            const auto beforeSteps = scene.steps;

            {
                const auto pause = pauseAudio();
                applySlicingFor (scene, *data);
                renewStepsIfCountChanged (scene, *data);
            }

            uiSliceCount.store (data->sliceStarts.size());
            rebuildWaveformThumb (data);
            ++slicingVersion;

            undoManager.perform (new SceneSnapshotAction (*this, a, beforeSlices, beforeSteps,
                                                          data->sliceStarts, scene.steps));
        }
    }
    else if (bpmDirty.exchange (false))
    {
        auto& scene = scenes[(size_t) activeIndex()];

        if (DalkoSampleData::Ptr data = scene.sample; data != nullptr && data->source != nullptr)
        {
            const int bars = juce::jmax (scene.bars.load (std::memory_order_relaxed), 1);

            {
                const auto pause = pauseAudio();
                data->bars.store (bars, std::memory_order_relaxed);
                const auto& source = *data->source;
                data->bpm.store (SliceEngine::loopTempo (source.buffer.getNumSamples(), source.sampleRate, bars),
                                 std::memory_order_relaxed);
            }

            rebuildWaveformThumb (data);
            ++slicingVersion;
        }
    }

    // 3: other patterns re-sliced by a GLOBAL edit, under one suspension.
    if (resliceOthersPending.exchange (false))
    {
        struct Before
        {
            int index;
            juce::Array<int> slices, steps;
        };

        std::vector<Before> listed;

        for (int i = 0; i < numScenes; ++i)
        {
            if (sceneReslicePending[(size_t) i].exchange (false))
            {
                const auto& scene = scenes[(size_t) i];
                listed.push_back ({ i, scene.sample != nullptr ? scene.sample->sliceStarts : juce::Array<int>(), scene.steps });
            }
        }

        if (! listed.empty())
        {
            {
                const auto pause = pauseAudio();
                for (const auto& entry : listed)
                {
                    auto& scene = scenes[(size_t) entry.index];

                    if (scene.sample != nullptr)
                    {
                        applySlicingFor (scene, *scene.sample);
                        renewStepsIfCountChanged (scene, *scene.sample);
                    }
                }
            }

            for (const auto& entry : listed)
            {
                const auto& scene = scenes[(size_t) entry.index];

                if (scene.sample != nullptr)
                    undoManager.perform (new SceneSnapshotAction (*this, entry.index, entry.slices, entry.steps,
                                                                  scene.sample->sliceStarts, scene.steps));
            }

            DalkoSampleData::Ptr activeData = scenes[(size_t) activeIndex()].sample;
            uiSliceCount.store (activeData != nullptr ? activeData->sliceStarts.size() : 0);
            rebuildWaveformThumb (activeData);
            ++slicingVersion;
        }
    }

    // 4: before-values of a GLOBAL spread of settings, one snapshot per pattern
    // the spread reached, so undo gives each pattern its own values back. A
    // before-value is read before its flag is cleared, so a listener never
    // rewrites it while it is read here.
    const auto recordSpread = [this] (std::atomic<bool>& pending, auto& taken, const auto& before, auto makeAction)
    {
        if (! pending.exchange (false))
            return;

        for (int i = 0; i < numScenes; ++i)
        {
            if (! taken[(size_t) i].load())
                continue;

            const auto valuesBefore = before[(size_t) i];
            taken[(size_t) i].store (false);
            undoManager.perform (makeAction (i, valuesBefore));
        }
    };

    recordSpread (slicingSnapshotPending, slicingSnapshotTaken, slicingBefore, [this] (int i, const SlicingValues& before)
    {
        return new SlicingSnapshotAction (*this, i, before, scenes[(size_t) i].getSlicingValues());
    });

    recordSpread (playbackSnapshotPending, playbackSnapshotTaken, playbackBefore, [this] (int i, const PlaybackValues& before)
    {
        return new PlaybackSnapshotAction (*this, i, before, scenes[(size_t) i].getPlaybackValues());
    });

    // 5: a pattern selected by MIDI, a pad or undo shows in the host parameters.
    if (const int active = activePattern.load(); active != lastMirroredPattern)
    {
        lastMirroredPattern = active;
        mirrorActivePatternToApvts();
    }
}
