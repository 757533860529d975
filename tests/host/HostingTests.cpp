// Loads the built VST3 and LV2 bundles the way a DAW does and checks what a
// host sees: the name, the fifteen parameters, the bus layouts and silence.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "host/HostedPlugin.h"
#include "support/OfflineHost.h"

using namespace dalko::test;

namespace
{
    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        float minimum, maximum, skew, defaultValue;

        // VST3 hosts see JUCE's skewed normalisation; an LV2 host maps the
        // plain range of the Turtle file linearly.
        float normalisedDefault (bool skewed) const
        {
            const auto linear = (defaultValue - minimum) / (maximum - minimum);
            return skewed ? std::pow (linear, skew) : linear;
        }
    };

    // In host order.
    const ExpectedParameter expectedParameters[] = {
        { "gain", "Gain", -24.0f, 24.0f, 1.0f, 0.0f },
        { "pitch", "Pitch", -24.0f, 24.0f, 1.0f, 0.0f },
        { "attack", "Attack", 0.0f, 200.0f, 0.5f, 1.0f },
        { "release", "Release", 1.0f, 500.0f, 0.5f, 20.0f },
        { "pitchPreserve", "Pitch Preserve", 0.0f, 1.0f, 1.0f, 1.0f },
        { "reverse", "Reverse", 0.0f, 1.0f, 1.0f, 0.0f },
        { "hostSync", "Host Sync", 0.0f, 1.0f, 1.0f, 1.0f },
        { "seqOn", "Sequencer", 0.0f, 1.0f, 1.0f, 0.0f },
        { "sliceMode", "Grid Mode", 0.0f, 1.0f, 1.0f, 0.0f },
        { "playMode", "Play Mode", 0.0f, 1.0f, 1.0f, 0.0f },
        { "threshold", "Threshold", 0.0f, 1.0f, 1.0f, 0.4f },
        { "bars", "Bars", 1.0f, 8.0f, 1.0f, 1.0f },
        { "gridDiv", "Grid Div", 0.0f, 5.0f, 1.0f, 2.0f },
        { "snapDiv", "Snap Div", 0.0f, 5.0f, 1.0f, 1.0f },
        { "chance", "Chance", 0.0f, 1.0f, 1.0f, 1.0f },
    };

    // The ID a host records for a parameter: VST3 numbers it by a hash of the
    // ID string, LV2 names it by the ID under the plug-in's URI.
    juce::String hostParameterId (const Format& format, const char* id)
    {
        if (format.formatName == "VST3")
        {
            auto hash = static_cast<juce::uint32> (juce::String (id).hashCode());
            hash &= 0x7fffffffu;
            return juce::String (hash);
        }
        return juce::String (id);
    }
}

TEST_P (Hosted, ReportsItsNameAndFifteenParameters)
{
    EXPECT_EQ (plugin->getName(), "Dalko");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    // Both wrappers add a host-side "Bypass" of their own; everything else is ours.
    juce::Array<juce::HostedAudioProcessorParameter*> ours;
    for (auto* p : plugin->getParameters())
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (hosted, nullptr);
        if (p->getName (64) != "Bypass")
            ours.add (hosted);
    }
    ASSERT_EQ (ours.size(), 15);

    const bool vst3 = GetParam().formatName == "VST3";

    for (int i = 0; i < 15; ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);
        const auto wantedId = hostParameterId (GetParam(), expected.id);

        // VST3 keeps our order; LV2 hosts list parameters by their URIs.
        auto* p = vst3 ? ours[i] : nullptr;
        if (! vst3)
            for (auto* candidate : ours)
                if (candidate->getParameterID().fromLastOccurrenceOf (":", false, false) == wantedId)
                    p = candidate;

        ASSERT_NE (p, nullptr);
        EXPECT_TRUE (p->getParameterID().endsWith (wantedId)) << p->getParameterID();
        EXPECT_EQ (p->getName (64), expected.name);
        EXPECT_NEAR (p->getDefaultValue(), expected.normalisedDefault (vst3), 1.0e-3f);
        EXPECT_NEAR (p->getValue(), expected.normalisedDefault (vst3), 1.0e-3f);
    }
}

TEST_P (Hosted, AcceptsMonoAndStereoOutputOnly)
{
    auto layoutWithOutput = [] (const juce::AudioChannelSet& set)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        return layout;
    };

    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutWithOutput (juce::AudioChannelSet::stereo())));
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);

    if (GetParam().formatName == "VST3")
    {
        // LV2 fixes its ports in the bundle, so only VST3 can renegotiate.
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutWithOutput (juce::AudioChannelSet::mono())));
        EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutWithOutput (juce::AudioChannelSet::create5point1())));
    }
}

TEST_P (Hosted, ProcessesSilenceWithNoLoop)
{
    plugin->prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 10);

    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        buffer.setSample (0, 0, 1.0f); // must be overwritten: the plug-in has no input
        plugin->processBlock (buffer, midi);
        midi.clear();

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            EXPECT_EQ (buffer.getMagnitude (ch, 0, buffer.getNumSamples()), 0.0f) << "block " << block;
    }

    plugin->releaseResources();
}

TEST_P (Hosted, PlaysARestoredLoopLikeTheEngineItself)
{
    const double rate = 44100.0, bpm = 120.0;
    const int blockSize = 512, numBlocks = 260; // three seconds: past one loop

    auto folder = juce::File::createTempFile ("hosted");
    ASSERT_TRUE (folder.createDirectory());
    juce::MemoryBlock state, expected;
    juce::String toolOutput;
    ASSERT_TRUE (makeEngineSession (folder, rate, blockSize, numBlocks, bpm, state, expected, toolOutput)) << toolOutput;
    ASSERT_EQ (expected.getSize(), sizeof (float) * 2 * (size_t) (blockSize * numBlocks));

    const auto wrapped = wrapForHost (GetParam(), *plugin, state);
    plugin->setStateInformation (wrapped.getData(), (int) wrapped.getSize());

    const auto compared = playAndCompare (*plugin, rate, blockSize, numBlocks, bpm, expected);
    folder.deleteRecursively();

    EXPECT_GT (compared.energy, 1.0) << "the engine played nothing: the comparison would prove nothing";
    EXPECT_LT (compared.maxError, 1.0e-5) << "first mismatch at output sample " << compared.firstMismatch;
}

INSTANTIATE_TEST_SUITE_P (Formats, Hosted, bothFormats(), formatLabel);
