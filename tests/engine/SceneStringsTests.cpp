/*
 * Pins down the text form of the twelve scenes' steps, settings and slice starts, in both
 * directions. Encoding is compared with exact strings, so field order, separators and number
 * format are all fixed. Decoding is fed short, long, empty and malformed groups, and the scenes
 * are then read to see which values were corrected and which scenes were left alone. The codec's
 * number and split functions are tested on their own, because the decoders' handling of bad text
 * matches their results. Each test builds its own processor, so no state passes between them.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "engine/SceneStringCodec.h"
#include "engine/SliceEngine.h"

#include <limits>

namespace
{
    // Builds a mono sine with a single slice at 0. The length sets the tempos expected below:
    // 44100 samples at the default rate make a loop of exactly one second.
    DalkoSampleData::Ptr dataOfLength (int length, double rate = 44100.0)
    {
        SharedAudioSource::Ptr source = new SharedAudioSource();
        source->buffer.setSize (1, length);
        for (int i = 0; i < length; ++i)
            source->buffer.setSample (0, i, std::sin ((float) i * 0.3f));
        source->sampleRate = rate;
        DalkoSampleData::Ptr data = new DalkoSampleData();
        data->source = source;
        data->sliceStarts = { 0 };
        data->sliceScores = { 0.5f };
        return data;
    }
}

TEST (SceneStrings, EncodersOfAFreshProcessor)
{
    DalkoAudioProcessor p;
    // Eleven separators make twelve groups. A scene without steps or without a loop still keeps
    // its empty place, since a group belongs to a scene by position alone.
    EXPECT_EQ (p.encodePatterns(), ";;;;;;;;;;;");
    EXPECT_EQ (p.encodeSceneSlices(), ";;;;;;;;;;;");

    juce::StringArray defaultGroups;
    // The ten fields are threshold, slice mode, grid division, bars, pitch, reverse, attack,
    // release, chance and pitch preserve. Flags are written as 0 or 1.
    for (int i = 0; i < 12; ++i)
        defaultGroups.add ("0.4,0,2,1,0,0,1,20,1,1");
    EXPECT_EQ (p.encodeSceneParams(), defaultGroups.joinIntoString (";"));
}

TEST (SceneStrings, EncodersWriteEveryScene)
{
    DalkoAudioProcessor p;
    p.scenes[0].steps = { 0, -1, 12, 3 };
    p.scenes[11].steps = { 7 };
    p.scenes[1].sample = dataOfLength (1000);
    p.scenes[1].sample->sliceStarts = { 0, 250, 999 };
    p.scenes[2].sample = dataOfLength (1000);
    // A loop with no starts must encode like a scene with no loop, as an empty group.
    p.scenes[2].sample->sliceStarts.clear();
    p.scenes[4].setSlicingValues ({ 1.0e-5f, true, 5, 8 });
    // The struct takes reverse after chance, while the text puts it straight after pitch. The
    // values also lie far outside any musical range, which shows that encoding writes what is
    // stored and clamps nothing.
    p.scenes[4].setPlaybackValues ({ -12.3456789f, 1234567.0f, 0.0001f, 0.123456789f, true, false });

    EXPECT_EQ (p.encodePatterns(), "0,-1,12,3;;;;;;;;;;;7");
    EXPECT_EQ (p.encodeSceneSlices(), ";0,250,999;;;;;;;;;;");
    EXPECT_EQ (p.encodeSceneParams().upToFirstOccurrenceOf (";", false, false), "0.4,0,2,1,0,0,1,20,1,1");
    juce::StringArray groups;
    groups.addTokens (p.encodeSceneParams(), ";", "");
    EXPECT_EQ (groups[4], "1e-05,1,5,8,-12.3457,1,1.23457e+06,0.0001,0.123457,0");
}

TEST (SceneStrings, NumberFormats)
{
    // Six significant digits are kept, with an exponent from a million upwards and below 0.0001.
    // Rounding comes first: 999999.5 becomes 1e+06, not 999999 or 1000000.
    const std::pair<float, const char*> cases[] = {
        { 0.4f, "0.4" }, { 20.0f, "20" }, { 1.0f, "1" }, { 0.0f, "0" }, { -0.5f, "-0.5" },
        { 1.0e-5f, "1e-05" }, { 0.0001f, "0.0001" }, { 123456.0f, "123456" }, { 1234567.0f, "1.23457e+06" },
        { 2.5e-7f, "2.5e-07" }, { 999999.5f, "1e+06" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (SceneStringCodec::formatFloat (value), text) << value;

    // Reading skips leading blanks and stops at the first character that does not fit, so "1.9"
    // gives 1. Text without leading digits gives 0, not an error.
    const std::pair<const char*, int> ints[] = {
        { "42", 42 }, { "  -7x", -7 }, { "+3", 3 }, { "x", 0 }, { "", 0 }, { "1.9", 1 },
    };
    for (const auto& [text, value] : ints)
        EXPECT_EQ (SceneStringCodec::readInt (text), value) << text;

    const std::pair<const char*, float> floats[] = {
        { "0.4", 0.4f }, { "abc", 0.0f }, { " -2.5e1", -25.0f }, { "nan", 0.0f }, { "1.5.3", 1.5f },
    };
    for (const auto& [text, value] : floats)
        EXPECT_EQ (SceneStringCodec::readFloat (text), value) << text;

    // Exponents too long for JUCE's reader to add up without overflow read
    // as what any exponent that large means; shorter ones are left alone.
    const auto inf = std::numeric_limits<float>::infinity();
    // Leading zeros do not make an exponent long: fourteen digits that mean 5 must still give
    // 100000.
    const std::pair<const char*, float> huge[] = {
        { "1e3099999999999999", inf }, { "-2E+12345678901", -inf }, { "1e-99999999999", 0.0f },
        { "1e00000000000005", 1.0e5f }, { "1e999999999", inf }, { "7e2", 700.0f },
    };
    for (const auto& [text, value] : huge)
        EXPECT_EQ (SceneStringCodec::readFloat (text), value) << text;

    // An exponent with more than nine digits after its leading zeros becomes 999999999. Its sign,
    // the case of the e and the text around it stay, so several numbers in one string can be
    // bounded at once.
    const std::pair<const char*, const char*> bounded[] = {
        { "1e3099999999999999,2", "1e999999999,2" }, { "5;-1E-000123456789012x", "5;-1E-999999999x" },
        { "1e123456789", "1e123456789" }, { "e", "e" }, { "no numbers", "no numbers" },
    };
    for (const auto& [text, want] : bounded)
        EXPECT_EQ (SceneStringCodec::boundExponents (juce::String (text)), want) << text;

    // Empty text has no groups, but a lone separator has two empty ones. The decoders need this
    // difference to tell "nothing saved" from "scenes saved as empty".
    EXPECT_EQ (SceneStringCodec::split ("", ";").size(), 0);
    EXPECT_EQ (SceneStringCodec::split (";", ";"), (juce::StringArray { "", "" }));
    EXPECT_EQ (SceneStringCodec::split ("3,-5,,2", ","), (juce::StringArray { "3", "-5", "", "2" }));
}

TEST (SceneStrings, DecodePatterns)
{
    DalkoAudioProcessor p;
    // Steps that no group below produces make an untouched scene recognisable.
    for (auto& scene : p.scenes)
        scene.steps = { 9, 9 };

    // Negative steps become -1, while an empty field or a word reads as 0. An empty group inside
    // the text therefore yields the single step 0, whereas scenes past the last group keep what
    // they had.
    p.decodePatterns ("3,-5,,2;;1;x,4");
    EXPECT_EQ (p.scenes[0].steps, (juce::Array<int> { 3, -1, 0, 2 }));
    EXPECT_EQ (p.scenes[1].steps, (juce::Array<int> { 0 }));
    EXPECT_EQ (p.scenes[2].steps, (juce::Array<int> { 1 }));
    EXPECT_EQ (p.scenes[3].steps, (juce::Array<int> { 0, 4 }));
    for (int i = 4; i < 12; ++i)
        EXPECT_EQ (p.scenes[(size_t) i].steps, (juce::Array<int> { 9, 9 })) << "pattern " << i + 1;

    // Groups after the twelfth are ignored; an empty text changes nothing.
    p.decodePatterns (";;;;;;;;;;;5;6");
    EXPECT_EQ (p.scenes[11].steps, (juce::Array<int> { 5 }));
    p.decodePatterns ("");
    EXPECT_EQ (p.scenes[11].steps, (juce::Array<int> { 5 }));
    EXPECT_FALSE (p.isSuspended());
}

TEST (SceneStrings, DecodeSceneParams)
{
    DalkoAudioProcessor p;
    p.scenes[1].sample = dataOfLength (44100);
    p.scenes[2].sample = dataOfLength (44100);
    p.activePattern = 2;

    p.decodeSceneParams ("0.7,1,4,2,-3,1,5,100,0.5,0"              // ten fields
                         ";0.9,1,5,4,12,1,7,70,0.25,0,99"          // eleven: the first ten count
                         ";0.1,1,0,0,0,0,0,0,0"                    // nine: untouched
                         ";abc,x,9,-2,nan,,1e9,1,1,1");            // out of range

    const auto& a = p.scenes[0];
    EXPECT_EQ (a.getSlicingValues().threshold, 0.7f);
    EXPECT_TRUE (a.sliceMode.load());
    EXPECT_EQ (a.gridDiv.load(), 4);
    EXPECT_EQ (a.bars.load(), 2);
    EXPECT_EQ (a.pitch.load(), -3.0f);
    EXPECT_TRUE (a.reverse.load());
    EXPECT_EQ (a.attack.load(), 5.0f);
    EXPECT_EQ (a.release.load(), 100.0f);
    EXPECT_EQ (a.chance.load(), 0.5f);
    EXPECT_FALSE (a.pitchPreserve.load());

    EXPECT_EQ (p.scenes[1].bars.load(), 4);
    EXPECT_FALSE (p.scenes[1].pitchPreserve.load());

    // Nine fields: the defaults stay.
    EXPECT_EQ (p.scenes[2].threshold.load(), 0.4f);
    EXPECT_EQ (p.scenes[2].bars.load(), 1);

    // Each setting is brought into its host parameter's range; NaN reads as 0.
    const auto& d = p.scenes[3];
    EXPECT_EQ (d.threshold.load(), 0.0f);
    EXPECT_FALSE (d.sliceMode.load());
    // Division 9 falls to 5, the bars rise from -2 to 1, and an attack of 1e9 stops at 200.
    EXPECT_EQ (d.gridDiv.load(), 5);
    EXPECT_EQ (d.bars.load(), 1);
    EXPECT_EQ (d.pitch.load(), 0.0f);
    EXPECT_EQ (d.attack.load(), 200.0f);
    EXPECT_EQ (d.release.load(), 1.0f);

    // The tempo follows the bars of each scene that holds a loop (one second here).
    EXPECT_EQ (p.scenes[1].sample->bars.load(), 4);
    // Four bars of four beats in one second are 16 beats, or 960 a minute. The scene whose short
    // group was ignored gets its tempo too: one bar gives 240.
    EXPECT_DOUBLE_EQ (p.scenes[1].sample->bpm.load(), 960.0);
    EXPECT_EQ (p.scenes[2].sample->bars.load(), 1);
    EXPECT_DOUBLE_EQ (p.scenes[2].sample->bpm.load(), 240.0);
    // Decoding the settings does not cut the loop again. A grid of sixth-beats over these four
    // bars would have given 96 starts.
    EXPECT_EQ (p.scenes[1].sample->sliceStarts, (juce::Array<int> { 0 }));
    EXPECT_FALSE (p.isSuspended());
}

TEST (SceneStrings, DecodeSceneSlices)
{
    DalkoAudioProcessor p;
    p.scenes[0].sample = dataOfLength (400);
    p.scenes[1].sample = dataOfLength (400);
    p.scenes[2].sample = dataOfLength (400);
    // Bars and tempo that do not fit a 400-sample loop reveal whether decoding slices recomputes
    // them.
    p.scenes[1].sample->bars = 3;
    p.scenes[1].sample->bpm = 77.0;
    p.scenes[3].steps = { 4, 4 };

    // The last valid start of a 400-sample loop is 399, so the third group holds nothing usable:
    // 400 is one too far and -1 lies before the loop.
    p.decodeSceneSlices ("7,8;500,100,100,x;400,-1;1,2");

    // Pattern 1: a leading 0 is added.
    EXPECT_EQ (p.scenes[0].sample->sliceStarts, (juce::Array<int> { 0, 7, 8 }));
    // New starts replace the steps with one step per slice in order, so no old step can point at a
    // slice that is gone.
    EXPECT_EQ (p.scenes[0].steps, (juce::Array<int> { 0, 1, 2 }));
    EXPECT_EQ (p.scenes[0].sample->sliceScores.size(), 3);

    // 500 is beyond the loop, x reads as 0, the repeat goes.
    EXPECT_EQ (p.scenes[1].sample->sliceStarts, (juce::Array<int> { 0, 100 }));
    EXPECT_EQ (p.scenes[1].steps, (juce::Array<int> { 0, 1 }));
    // Scores are not in the text, so they have to be computed from the audio for the cleaned list
    // of starts.
    EXPECT_EQ (p.scenes[1].sample->sliceScores,
               SliceEngine::computeSliceScores (p.scenes[1].sample->source->buffer, { 0, 100 }, 44100.0));
    EXPECT_EQ (p.scenes[1].sample->bars.load(), 3);
    EXPECT_EQ (p.scenes[1].sample->bpm.load(), 77.0);

    // Nothing in range: the scene is skipped.
    EXPECT_EQ (p.scenes[2].sample->sliceStarts, (juce::Array<int> { 0 }));
    // No data: the group is ignored.
    EXPECT_EQ (p.scenes[3].sample, nullptr);
    EXPECT_EQ (p.scenes[3].steps, (juce::Array<int> { 4, 4 }));
    EXPECT_FALSE (p.isSuspended());
}
