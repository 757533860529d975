/*
 * Checks what the display is given: the waveform overview built from a loop's samples, and the
 * host parameters and slice data that follow the active pattern. The overview tests feed small
 * generated loops to rebuildWaveformThumb() and read back 1024 pairs of minimum and maximum. The
 * mirror tests write settings straight into a pattern, select it and call
 * mirrorActivePatternToApvts() by hand, so no timer or message loop is involved. Overview fields
 * are shared state and are read under thumbLock.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"

#include <cmath>
#include <limits>

namespace
{
    /** Data over a source of the given channels and length, filled by fn (ch, i). */
    template <typename Fn>
    DalkoSampleData::Ptr makeData (int channels, int length, Fn fn, juce::Array<int> starts = { 0 })
    {
        SharedAudioSource::Ptr source = new SharedAudioSource();
        // A length of 0 is allowed: the fill loop then does nothing, and the data has a source
        // without samples, which is a different case from no source at all.
        source->buffer.setSize (channels, length);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                source->buffer.setSample (ch, i, fn (ch, i));

        DalkoSampleData::Ptr data = new DalkoSampleData();
        data->source = source;
        data->sliceStarts = starts;
        return data;
    }

    juce::Array<std::pair<float, float>> peaksOf (DalkoAudioProcessor& p)
    {
        // The returned copy is made before the lock is released, so callers can compare peaks
        // without holding it.
        const juce::ScopedLock sl (p.thumbLock);
        return p.thumbPeaks;
    }
}

TEST (WaveformThumb, ShortLoopLeavesEveryOtherBinEmpty)
{
    DalkoAudioProcessor p;
    // Even samples are 0.5 and odd ones -0.25, so a bin that holds one sample tells by its sign
    // which one it was.
    p.rebuildWaveformThumb (makeData (1, 512, [] (int, int i) { return i % 2 == 0 ? 0.5f : -0.25f; }, { 0, 100, 300 }));

    const auto peaks = peaksOf (p);
    ASSERT_EQ (peaks.size(), 1024);
    // Bin 1 covers sample 0 and gives { 0, 0.5 }, bin 2 covers nothing, and bin 3 covers sample 1
    // and gives { -0.25, 0 }. The other half of a pair stays at its starting 0.
    for (int b = 0; b < 1024; ++b)
    {
        // Bin b covers [trunc (b / 2), trunc ((b + 1) / 2)): empty for even b.
        const auto expected = b % 2 == 0 ? std::pair<float, float> { 0.0f, 0.0f }
                                         : ((b / 2) % 2 == 0 ? std::pair<float, float> { 0.0f, 0.5f }
                                                             : std::pair<float, float> { -0.25f, 0.0f });
        ASSERT_EQ (peaks[b], expected) << "bin " << b;
    }

    const juce::ScopedLock sl (p.thumbLock);
    EXPECT_EQ (p.thumbLength, 512);
    EXPECT_EQ (p.thumbSliceStarts, (juce::Array<int> { 0, 100, 300 }));
}

TEST (WaveformThumb, PairsStartAtZeroTakeAllChannelsAndSkipNaN)
{
    DalkoAudioProcessor p;
    // Eight samples for each bin, exactly one turn of the ramp below, so all bins must give the
    // same pair.
    const int length = 1024 * 8;
    p.rebuildWaveformThumb (makeData (2, length, [] (int ch, int i)
    {
        // Sample 3 falls into bin 0, on both channels. A NaN that got into the comparison could
        // spoil that bin, which is still expected to give -0.4 and 0.8.
        if (i == 3)
            return std::numeric_limits<float>::quiet_NaN();
        const float positive = 0.2f + 0.6f * (float) (i % 8) / 7.0f; // 0.2 .. 0.8
        return ch == 0 ? positive : -positive * 0.5f;                  // -0.4 .. -0.1
    }));

    const auto peaks = peaksOf (p);
    ASSERT_EQ (peaks.size(), 1024);
    for (int b = 0; b < 1024; ++b)
    {
        // The maximum comes from the first channel and the minimum from the second, -0.8 * 0.5 =
        // -0.4, so leaving out either channel fails.
        EXPECT_FLOAT_EQ (peaks[b].second, 0.8f) << "bin " << b;
        EXPECT_FLOAT_EQ (peaks[b].first, -0.4f) << "bin " << b;
    }

    // Only positive samples: the minimum stays at 0.
    p.rebuildWaveformThumb (makeData (1, length, [] (int, int i) { return 0.2f + 0.6f * (float) (i % 8) / 7.0f; }));
    for (const auto& pair : peaksOf (p))
    {
        EXPECT_EQ (pair.first, 0.0f);
        EXPECT_FLOAT_EQ (pair.second, 0.8f);
    }
}

TEST (WaveformThumb, DataWithoutAudioKeepsOrEmptiesTheOverview)
{
    DalkoAudioProcessor p;
    p.rebuildWaveformThumb (makeData (1, 4096, [] (int, int) { return 0.5f; }, { 0, 2048 }));
    const auto before = peaksOf (p);

    p.rebuildWaveformThumb (nullptr);
    DalkoSampleData::Ptr noSource = new DalkoSampleData();
    // These starts must not reach the overview either: without a source, peaks, length and slice
    // starts all stay as they were.
    noSource->sliceStarts = { 0, 1, 2 };
    p.rebuildWaveformThumb (noSource);

    EXPECT_EQ (peaksOf (p), before);
    {
        const juce::ScopedLock sl (p.thumbLock);
        EXPECT_EQ (p.thumbLength, 4096);
        EXPECT_EQ (p.thumbSliceStarts, (juce::Array<int> { 0, 2048 }));
    }

    // A source without samples gives an empty overview of length 1.
    p.rebuildWaveformThumb (makeData (2, 0, [] (int, int) { return 0.0f; }, {}));
    for (const auto& pair : peaksOf (p))
        EXPECT_EQ (pair, (std::pair<float, float> { 0.0f, 0.0f }));
    const juce::ScopedLock sl (p.thumbLock);
    EXPECT_EQ (p.thumbLength, 1);
    EXPECT_TRUE (p.thumbSliceStarts.isEmpty());
}

TEST (PatternMirror, HostParametersShowTheActivePattern)
{
    DalkoAudioProcessor p;
    auto& scene = p.scenes[2];
    scene.setSlicingValues ({ 0.75f, true, 4, 3 });
    scene.setPlaybackValues ({ -7.0f, 12.5f, 300.0f, 0.6f, true, false });
    scene.sample = makeData (1, 1000, [] (int, int) { return 0.1f; }, { 0, 250, 500, 750 });
    p.activePattern = 2;
    // Taken before the call, as the check below expects the version to rise by exactly one.
    const int version = p.slicingVersion.load();

    p.mirrorActivePatternToApvts();

    // getValue() gives the host's 0 to 1 value, getRawParameterValue() the plain one in the
    // parameter's own units.
    auto normalised = [&] (const char* id) { return p.apvts.getParameter (id)->getValue(); };
    auto value = [&] (const char* id) { return p.apvts.getRawParameterValue (id)->load(); };

    // Choice 4 of the six from 0 to 5 is 4 / 5 = 0.8 on the host's scale.
    EXPECT_FLOAT_EQ (normalised ("gridDiv"), 0.8f); // 1/8T
    EXPECT_EQ (normalised ("sliceMode"), 1.0f);     // GRID
    EXPECT_NEAR (value ("threshold"), 0.75f, 1e-6f);
    EXPECT_EQ (value ("bars"), 3.0f);
    EXPECT_NEAR (value ("pitch"), -7.0f, 1e-4f);
    EXPECT_EQ (value ("reverse"), 1.0f);
    // The plain value passes through the 0 to 1 scale and back, so it is compared with a
    // tolerance.
    EXPECT_NEAR (value ("attack"), 12.5f, 0.05f);
    EXPECT_NEAR (value ("release"), 300.0f, 0.5f);
    EXPECT_NEAR (value ("chance"), 0.6f, 1e-4f);
    EXPECT_EQ (value ("pitchPreserve"), 0.0f);

    EXPECT_EQ (p.uiSliceCount.load(), 4);
    EXPECT_EQ (p.slicingVersion.load(), version + 1);
    const juce::ScopedLock sl (p.thumbLock);
    EXPECT_EQ (p.thumbSliceStarts, (juce::Array<int> { 0, 250, 500, 750 }));
    EXPECT_EQ (p.thumbLength, 1000);
}

TEST (PatternMirror, PatternWithoutDataShowsNoSlices)
{
    DalkoAudioProcessor p;
    // A stale count that the call has to replace with 0, although the pattern has no data to
    // count.
    p.uiSliceCount = 9;
    p.activePattern = 40; // clamped to pattern 12
    // Bars of 8 on index 11 show which pattern was read once 40 had been clamped.
    p.scenes[11].bars.store (8);
    p.mirrorActivePatternToApvts();
    EXPECT_EQ (p.uiSliceCount.load(), 0);
    EXPECT_EQ (p.apvts.getRawParameterValue ("bars")->load(), 8.0f);
}

TEST (PatternMirror, TheActivePatternHoldsTheParametersValuesWhateverTheyShowedBefore)
{
    // Settings between the parameters' steps: the parameters take them on
    // their steps, and so does the pattern, also when the parameters already
    // showed those steps (and so did not change).
    const PlaybackValues playback { 2.469f, 3.33f, 47.77f, 0.555f, false, true };

    for (const bool alreadyShown : { false, true })
    {
        SCOPED_TRACE (alreadyShown ? "parameters already on those steps" : "parameters elsewhere");
        DalkoAudioProcessor p;
        p.activePattern = 4;
        p.scenes[4].setSlicingValues ({ 0.4004f, false, 2, 1 });
        p.scenes[4].setPlaybackValues (playback);
        if (alreadyShown)
            p.mirrorActivePatternToApvts();
        // The first showing wrote snapped values back to the pattern, so they are set off the
        // steps again. In the second round the parameters already hold the right values, and the
        // pattern must be corrected without any parameter change to trigger it.
        p.scenes[4].setSlicingValues ({ 0.4004f, false, 2, 1 });
        p.scenes[4].setPlaybackValues (playback);

        p.mirrorActivePatternToApvts();

        const auto& scene = p.scenes[4];
        auto value = [&] (const char* id) { return p.apvts.getRawParameterValue (id)->load(); };
        // Exact comparison on purpose: pattern and parameter must hold the same float, not just
        // close ones.
        EXPECT_EQ (scene.threshold.load(), value ("threshold"));
        EXPECT_EQ (scene.pitch.load(), value ("pitch"));
        EXPECT_EQ (scene.attack.load(), value ("attack"));
        EXPECT_EQ (scene.release.load(), value ("release"));
        EXPECT_EQ (scene.chance.load(), value ("chance"));
        // Rules out the trivial way to agree, in which both would have kept the unsnapped 0.4004.
        EXPECT_NE (scene.threshold.load(), 0.4004f);
    }
}
