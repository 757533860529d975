// Host automation, the audio callback and the message thread's timer and undo
// all at once. Built once more with ThreadSanitizer in CI, which selects this
// suite by name (scripts/test.d/40-tsan.sh).
#include <gtest/gtest.h>
#include "PluginProcessor.h"
#include "engine/UndoActions.h"
#include "support/MessageLoop.h"
#include "support/ProcessorAccess.h"

#include <thread>

using namespace dalko::test;

TEST (ParameterListenerThreads, AutomationAudioAndTimerRunTogether)
{
    DalkoAudioProcessor p;
    installLoop (p, makeClickLoop(), { 0, 11025, 22050, 33075, 44100, 55125, 66150, 77175 });
    for (int i = 0; i < DalkoAudioProcessor::numScenes; i += 3)
        p.scenes[(size_t) i].sliceMode.store (true);

    constexpr int blockSize = 256;
    p.prepareToPlay (44100.0, blockSize);
    p.freeRunRequest.store (true);

    std::atomic<bool> stop { false };
    std::atomic<int> automationCalls { 0 }, blocks { 0 };

    std::vector<juce::RangedAudioParameter*> parameters;
    for (const auto& id : DalkoAudioProcessor::perPatternParameterIds())
        parameters.push_back (p.apvts.getParameter (id));

    // The host automating all ten per-pattern parameters from its own thread.
    std::thread host ([&]
    {
        juce::Random rng (17);
        while (! stop.load())
        {
            parameters[(size_t) rng.nextInt ((int) parameters.size())]->setValueNotifyingHost (rng.nextFloat());
            ++automationCalls;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    // The host's audio thread, with the plug-in client's callback lock and
    // suspension check, switching patterns by MIDI now and then.
    std::thread audio ([&]
    {
        juce::Random rng (23);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            midi.clear();
            if (rng.nextInt (8) == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + rng.nextInt (12), (juce::uint8) 100), rng.nextInt (blockSize));
            if (rng.nextInt (4) == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + rng.nextInt (8), (juce::uint8) 90), rng.nextInt (blockSize));

            {
                const juce::ScopedLock lock (p.getCallbackLock());
                if (p.isSuspended())
                    buffer.clear();
                else
                    p.processBlock (buffer, midi);
            }

            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // The message thread: timers, the editor's scope and lock toggles,
    // gestures, undo and redo.
    juce::Random rng (31);
    const auto end = juce::Time::getMillisecondCounter() + 3000;

    while (juce::Time::getMillisecondCounter() < end)
    {
        runMessageLoopFor (20);

        p.editScopeGlobal.store (rng.nextBool());
        p.padLocks[(size_t) rng.nextInt (DalkoAudioProcessor::numScenes)].store (rng.nextBool());

        switch (rng.nextInt (6))
        {
            case 0:  p.undoManager.undo(); break;
            case 1:  p.undoManager.redo(); break;
            case 2:  p.activePattern.store (rng.nextInt (DalkoAudioProcessor::numScenes)); break;   // a pad click
            case 3:  setPlain (p, "pitch", rng.nextFloat() * 10.0f); break;                           // an editor knob
            default: break;
        }

        // The next press closes the gesture, as the editor's mouse listener does.
        if (p.padJumpRecorded.load())
            p.undoManager.perform (new PadJumpAction (p, p.padJumpIndex));
        p.padJumpRecorded.store (false);
        p.undoManager.beginNewTransaction();
    }

    stop.store (true);
    host.join();
    audio.join();
    runMessageLoopFor (100);

    EXPECT_GT (automationCalls.load(), 1000);
    EXPECT_GT (blocks.load(), 300);

    const int active = p.activePattern.load();
    EXPECT_GE (active, 0);
    EXPECT_LT (active, DalkoAudioProcessor::numScenes);
    EXPECT_EQ (p.lastMirroredPattern, active);

    for (const auto& scene : p.scenes)
    {
        const auto& starts = scene.sample->sliceStarts;
        ASSERT_FALSE (starts.isEmpty());
        EXPECT_EQ (scene.sample->sliceScores.size(), starts.size());
        for (int k = 1; k < starts.size(); ++k)
            EXPECT_LT (starts[k - 1], starts[k]);
        EXPECT_GE (scene.sample->bars.load(), 1);
        EXPECT_FALSE (scene.steps.isEmpty());
    }
}
