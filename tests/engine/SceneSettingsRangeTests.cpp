// Scene settings read from a state or a preset are brought into the range of
// their host parameters: infinite and huge values never reach the slicer or
// the audio thread.
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/AudioFixtures.h"
#include "support/OfflineHost.h"
#include "support/ProcessorAccess.h"

#include <cmath>

using namespace dalko::test;

namespace
{
    /** A saved state of a loaded loop whose every scene setting, and every
        per-pattern parameter, is the given text; without the scene settings
        every pattern takes the parameters. */
    juce::MemoryBlock stateWithEverySettingAs (const juce::File& wav, const juce::String& text, bool withSceneSettings)
    {
        DalkoAudioProcessor p;
        // A fresh bank shuffles patterns 2 to 12 from a clock-seeded generator;
        // a fixed seed gives every run the same steps, and so the same output.
        p.shuffleRng.seed (1);
        p.loadFile (wav, DalkoAudioProcessor::freshBank);
        juce::MemoryBlock block;
        p.getStateInformation (block);

        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        juce::StringArray group;
        for (int f = 0; f < 10; ++f)
            group.add (text);
        juce::StringArray groups;
        for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
            groups.add (group.joinIntoString (","));
        xml->setAttribute ("dalkoSceneParams", withSceneSettings ? groups.joinIntoString (";") : juce::String());
        xml->setAttribute ("dalkoActivePattern", 3);

        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (DalkoAudioProcessor::perPatternParameterIds().contains (param->getStringAttribute ("id")))
                param->setAttribute ("value", text);

        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (*xml, out);
        return out;
    }

    /** The settings of every pattern that lie outside their parameter's range. */
    juce::String settingsOutOfRange (DalkoAudioProcessor& p)
    {
        juce::String wrong;
        for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
        {
            const auto& s = p.scenes[(size_t) i];
            const std::pair<const char*, double> settings[] = {
                { "threshold", s.threshold.load() }, { "gridDiv", s.gridDiv.load() }, { "bars", s.bars.load() },
                { "pitch", s.pitch.load() }, { "attack", s.attack.load() }, { "release", s.release.load() },
                { "chance", s.chance.load() },
            };

            for (const auto& [id, value] : settings)
            {
                const auto& range = p.apvts.getParameter (id)->getNormalisableRange();
                if (! (std::isfinite (value) && value >= range.start && value <= range.end))
                    wrong << " " << id << "@" << (i + 1) << "=" << value;
            }
        }
        return wrong;
    }
}

TEST (SceneSettingsRange, InfiniteAndHugeSettingsRestoreIntoRangeAndPlayFinite)
{
    TempFolder tmp;
    const auto wav = tmp.file ("loop.wav");
    ASSERT_TRUE (writeWav (wav, 2, 88200));

    for (const char* text : { "inf", "-inf", "1e30", "-1e30", "nan" })
    for (const bool withSceneSettings : { true, false })
    {
        SCOPED_TRACE (juce::String (text) + (withSceneSettings ? "" : " in the parameters alone"));
        DalkoAudioProcessor p;
        const auto state = stateWithEverySettingAs (wav, text, withSceneSettings);
        p.setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_FALSE (p.sampleMissing.load());

        EXPECT_EQ (settingsOutOfRange (p), "");

        // Saved again, every number is finite.
        const auto settings = p.encodeSceneParams();
        EXPECT_FALSE (settings.containsIgnoreCase ("inf")) << settings;
        EXPECT_FALSE (settings.containsIgnoreCase ("nan")) << settings;
        EXPECT_FALSE (settings.contains ("e+")) << settings;

        // Ten seconds in LATCH, then ten in GATE with pattern notes held.
        for (const bool gate : { false, true })
        {
            SCOPED_TRACE (gate ? "GATE" : "LATCH");
            setPlain (p, "seqOn", 1.0f);
            setPlain (p, "playMode", gate ? 1.0f : 0.0f);

            constexpr double rate = 44100.0;
            OfflineHost host (p, rate, 2, 512);
            host.playHead.playing = true;

            std::vector<TimedMidi> midi;
            for (int k = 0; k < 10; ++k)
            {
                midi.push_back (noteOn ((juce::int64) k * 44100, 36 + k, 100));
                midi.push_back (noteOn ((juce::int64) k * 44100 + 20000, 48 + k, 100));
                if (gate)
                    midi.push_back (noteOff ((juce::int64) k * 44100 + 40000, 36 + k));
            }

            juce::AudioBuffer<float> out (2, (int) (10 * rate));
            const std::vector<int> blocks { 512, 301 };
            size_t allocations = 0;
            {
                ScopedAllocationCounter counter;
                host.render (out, blocks, midi);
                allocations = counter.count();
            }
            EXPECT_EQ (allocations, 0u);

            int nonFinite = 0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    nonFinite += std::isfinite (out.getSample (ch, i)) ? 0 : 1;
            EXPECT_EQ (nonFinite, 0);
            EXPECT_GT (out.getMagnitude (0, 0, out.getNumSamples()), 0.01f) << "nothing played";
        }
    }
}
