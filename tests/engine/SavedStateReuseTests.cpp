// A restore gives the same twelve patterns whatever the instance did before.
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "support/AudioFixtures.h"
#include "support/MessageLoop.h"
#include "support/OfflineHost.h"
#include "support/ProcessorAccess.h"

#include <cstring>

using namespace dalko::test;

namespace
{
    juce::uint32 bitsOf (float v)
    {
        juce::uint32 b;
        std::memcpy (&b, &v, sizeof (b));
        return b;
    }

    /** Every scene's settings, slices, steps and tempo, floats as their bits. */
    juce::String scenesOf (DalkoAudioProcessor& p)
    {
        juce::String text;
        for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
        {
            const auto& s = p.scenes[(size_t) i];
            text << "\npattern " << i + 1 << ": " << (juce::int64) bitsOf (s.threshold.load()) << " "
                 << (int) s.sliceMode.load() << " " << s.gridDiv.load() << " " << s.bars.load() << " "
                 << (juce::int64) bitsOf (s.pitch.load()) << " " << (int) s.reverse.load() << " "
                 << (juce::int64) bitsOf (s.attack.load()) << " " << (juce::int64) bitsOf (s.release.load()) << " "
                 << (juce::int64) bitsOf (s.chance.load()) << " " << (int) s.pitchPreserve.load()
                 << " steps";
            for (auto step : s.steps)
                text << " " << step;
            if (auto* data = s.sample.get())
            {
                text << " slices";
                for (auto start : data->sliceStarts)
                    text << " " << start;
                text << " bars " << data->bars.load() << " bpm " << data->bpm.load();
            }
        }
        return text;
    }

    /** Lets the timer and the parameter tree do what is left over. */
    void settle (DalkoAudioProcessor& p)
    {
        for (int i = 0; i < 4; ++i)
            DalkoProcessorTestAccess::tick (p);
        runMessageLoopFor (150);
    }
}

TEST (SavedState, RestoringIntoAUsedInstanceGivesWhatAFreshOneGets)
{
    TempFolder tmp;
    const auto wav = tmp.file ("loop.wav");
    ASSERT_TRUE (writeWav (wav, 2, 88200));

    // A project whose patterns hold values between the parameters' steps,
    // and whose host parameters show none of them; the same project as an
    // older writer may leave it, without the host parameters.
    juce::MemoryBlock withParameters, withoutParameters;
    PatternScene stateScene;
    {
        DalkoAudioProcessor author;
        ASSERT_EQ (author.loadFile (wav, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
        for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
        {
            author.scenes[(size_t) i].setSlicingValues ({ 0.4004f + 0.01f * (float) i, false, 2, 1 + i % 3 });
            author.scenes[(size_t) i].setPlaybackValues ({ 1.2345f * (float) i, 3.33f, 47.77f, 0.555f, i % 2 == 0, true });
        }
        author.activePattern = 2;
        author.getStateInformation (withParameters);
        stateScene.setSlicingValues (author.scenes[2].getSlicingValues());
        stateScene.setPlaybackValues (author.scenes[2].getPlaybackValues());

        auto xml = juce::AudioProcessor::getXmlFromBinary (withParameters.getData(), (int) withParameters.getSize());
        xml->deleteAllChildElementsWithTagName ("PARAM");
        juce::AudioProcessor::copyXmlToBinary (*xml, withoutParameters);
    }

    for (const auto* state : { &withParameters, &withoutParameters })
    {
        SCOPED_TRACE (state == &withParameters ? "state with parameters" : "state without parameters");
        DalkoAudioProcessor fresh;
        fresh.setStateInformation (state->getData(), (int) state->getSize());
        settle (fresh);

        for (const bool global : { false, true })
        {
            SCOPED_TRACE (global ? "GLOBAL" : "PER PAD");
            DalkoAudioProcessor used;
            ASSERT_EQ (used.loadFile (wav, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
            used.editScopeGlobal = global;

            // Edits, then a MIDI switch to pattern 6 that the timer mirrors, then
            // more edits whose deferred work is still pending at the restore.
            setPlain (used, "threshold", 0.7f);
            setPlain (used, "pitch", -3.0f);
            settle (used);
            {
                OfflineHost host (used, 44100.0, 2, 512);
                host.render (1024, { 512 }, { noteOn (10, 36 + 5) });
            }
            settle (used);
            ASSERT_EQ (used.activePattern.load(), 5);
            setPlain (used, "threshold", 0.2f);
            setPlain (used, "attack", 50.0f);

            // Pattern 6 now holds what the project's pattern 3 holds, and the
            // parameters show it on their steps.
            used.scenes[5].setSlicingValues (stateScene.getSlicingValues());
            used.scenes[5].setPlaybackValues (stateScene.getPlaybackValues());
            used.mirrorActivePatternToApvts();

            used.setStateInformation (state->getData(), (int) state->getSize());
            settle (used);

            EXPECT_EQ (scenesOf (used), scenesOf (fresh));
            EXPECT_EQ (used.activePattern.load(), fresh.activePattern.load());
            for (const auto& id : DalkoAudioProcessor::perPatternParameterIds())
                EXPECT_EQ (bitsOf (plain (used, id)), bitsOf (plain (fresh, id))) << id;
        }
    }
}
