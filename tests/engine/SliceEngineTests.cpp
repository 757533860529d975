#include <gtest/gtest.h>
#include "PluginProcessor.h"
#include "engine/SliceEngine.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace
{
    constexpr double rate44k = 44100.0;

    /** A silent loop of the given shape. */
    SharedAudioSource::Ptr makeSource (int length, double sampleRate = rate44k, int channels = 2)
    {
        SharedAudioSource::Ptr source = new SharedAudioSource();
        source->buffer.setSize (channels, length);
        source->buffer.clear();
        source->sampleRate = sampleRate;
        return source;
    }

    /** The same value added to every channel at one sample. */
    void addClick (SharedAudioSource& s, int position, float amplitude = 0.5f)
    {
        for (int ch = 0; ch < s.buffer.getNumChannels(); ++ch)
            s.buffer.addSample (ch, position, amplitude);
    }

    /** Exponentially decaying noise, identical on every channel. */
    void addBurst (SharedAudioSource& s, int onset, float amplitude, int seed, double decaySamples = 1500.0)
    {
        juce::Random random (seed);
        const int end = std::min (s.buffer.getNumSamples(), onset + (int) (decaySamples * 8.0));

        for (int i = onset; i < end; ++i)
        {
            const auto v = amplitude * (float) std::exp (-(i - onset) / decaySamples) * (2.0f * random.nextFloat() - 1.0f);

            for (int ch = 0; ch < s.buffer.getNumChannels(); ++ch)
                s.buffer.addSample (ch, i, v);
        }
    }

    void addTone (SharedAudioSource& s, int start, int end, double hz, float amplitude)
    {
        for (int i = start; i < end; ++i)
        {
            const auto v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / s.sampleRate);

            for (int ch = 0; ch < s.buffer.getNumChannels(); ++ch)
                s.buffer.addSample (ch, i, v);
        }
    }

    /** +level on the first channel and -level on the second over [start, end):
        energy for the RMS frames, nothing for the channel-summed envelope. */
    void setAntiPhase (SharedAudioSource& s, int start, int end, float level)
    {
        for (int i = start; i < end; ++i)
        {
            s.buffer.setSample (0, i, level);
            s.buffer.setSample (1, i, -level);
        }
    }

    DalkoSampleData::Ptr slice (const SharedAudioSource::Ptr& source, SlicingValues settings)
    {
        PatternScene scene;
        scene.setSlicingValues (settings);
        DalkoSampleData::Ptr data = new DalkoSampleData();
        data->source = source;
        DalkoAudioProcessor::applySlicingFor (scene, *data);
        return data;
    }

    DalkoSampleData::Ptr sliceTransient (const SharedAudioSource::Ptr& source, float threshold = 0.0f)
    {
        return slice (source, { threshold, false, 2, 1 });
    }

    DalkoSampleData::Ptr sliceGrid (const SharedAudioSource::Ptr& source, int gridDiv, int bars)
    {
        return slice (source, { 0.4f, true, gridDiv, bars });
    }

    std::vector<int> toVector (const juce::Array<int>& a) { return { a.begin(), a.end() }; }

    void expectInsideAndIncreasing (const juce::Array<int>& starts, int length)
    {
        ASSERT_FALSE (starts.isEmpty());

        for (int i = 0; i < starts.size(); ++i)
        {
            EXPECT_GE (starts[i], 0);
            EXPECT_LE (starts[i], length - 1);

            if (i > 0)
            {
                EXPECT_GT (starts[i], starts[i - 1]);
            }
        }
    }
}

//==============================================================================
TEST (SliceEngine, BeatsForDivisionClampsTheIndex)
{
    const struct { int index; double beats; } cases[] = {
        { -3, 1.0 }, { 0, 1.0 }, { 1, 0.5 }, { 2, 0.25 }, { 3, 0.125 },
        { 4, 1.0 / 3.0 }, { 5, 1.0 / 6.0 }, { 6, 1.0 / 6.0 }, { 99, 1.0 / 6.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SliceEngine::beatsForDivision (c.index), c.beats) << "index " << c.index;
}

TEST (SliceEngine, LoopTempoSpansBarsTimesFourBeats)
{
    const struct { int length; double rate; int bars; double tempo; } cases[] = {
        { 88200, 44100.0, 1, 120.0 },
        { 88200, 44100.0, 0, 120.0 },   // bars below 1 count as 1
        { 88200, 44100.0, -4, 120.0 },
        { 88200, 44100.0, 2, 240.0 },
        { 100000, 48000.0, 3, 345.6 },
        { 0, 44100.0, 4, 120.0 },       // no audio
        { 1000, 0.0, 4, 120.0 },        // no rate
        { 1000, -48000.0, 4, 120.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (SliceEngine::loopTempo (c.length, c.rate, c.bars), c.tempo)
            << c.length << " samples at " << c.rate << ", " << c.bars << " bars";
}

TEST (SliceEngine, DataWithoutSourceIsLeftUntouched)
{
    DalkoSampleData data;
    data.bars = 7;
    data.bpm = 99.0;
    data.sliceStarts = { 3, 9 };
    data.sliceScores = { 0.1f, 0.2f };

    PatternScene scene;
    scene.setSlicingValues ({ 0.4f, true, 2, 2 });
    DalkoAudioProcessor::applySlicingFor (scene, data);

    EXPECT_EQ (data.bars.load(), 7);
    EXPECT_EQ (data.bpm.load(), 99.0);
    EXPECT_EQ (toVector (data.sliceStarts), (std::vector<int> { 3, 9 }));
    EXPECT_EQ (data.sliceScores.size(), 2);
}

TEST (SliceEngine, DegenerateLoopsGiveTheSingleSliceZero)
{
    struct Case { const char* name; SharedAudioSource::Ptr source; bool grid; };
    std::vector<Case> cases;

    for (int length : { 1, 100, 256 })
    {
        auto s = makeSource (length);
        addClick (*s, length / 2, 1.0f); // too short for three RMS frames, whatever it holds
        cases.push_back ({ "tiny loop", s, false });
    }

    cases.push_back ({ "silence", makeSource (44100), false });
    cases.push_back ({ "silence, mono 96k", makeSource (96000, 96000.0, 1), false });
    cases.push_back ({ "zero rate, transient", makeSource (44100, 0.0), false });
    cases.push_back ({ "zero rate, grid", makeSource (44100, 0.0), true });
    cases.push_back ({ "no samples, transient", makeSource (0), false });
    cases.push_back ({ "no samples, grid", makeSource (0), true });
    cases.push_back ({ "no channels", makeSource (44100, rate44k, 0), false });

    for (const auto& c : cases)
    {
        auto data = c.grid ? sliceGrid (c.source, 2, 1) : sliceTransient (c.source);
        EXPECT_EQ (toVector (data->sliceStarts), (std::vector<int> { 0 })) << c.name;

        const int length = c.source->buffer.getNumSamples();
        EXPECT_EQ (data->sliceScores.size(), length > 0 ? 1 : 0) << c.name;
    }

    for (auto silent : { makeSource (44100), makeSource (96000, 96000.0, 1) })
        EXPECT_EQ (sliceTransient (silent)->sliceScores[0], 0.5f);
}

//==============================================================================
TEST (SliceEngineGrid, OneBarOfSixteenthsAtTempo120)
{
    auto data = sliceGrid (makeSource (88200), 2, 1);

    EXPECT_EQ (data->bars.load(), 1);
    EXPECT_DOUBLE_EQ (data->bpm.load(), 120.0);

    std::vector<int> expected;
    for (int k = 0; k < 16; ++k)
        expected.push_back ((int) std::lround (k * 5512.5)); // 0, 5513, 11025, 16538, …

    EXPECT_EQ (toVector (data->sliceStarts), expected);
    EXPECT_EQ (data->sliceStarts[1], 5513);
    EXPECT_EQ (data->sliceStarts[2], 11025);
    EXPECT_EQ (data->sliceScores.size(), 16);

    for (auto score : data->sliceScores)
        EXPECT_EQ (score, 0.5f); // silent slices
}

TEST (SliceEngineGrid, DivisionsBarsAndClamping)
{
    const struct { int length; int gridDiv; int bars; int count; int second; double bpm; } cases[] = {
        { 88200, 0, 1, 4, 22050, 120.0 },   // "1/4"
        { 88200, -2, 1, 4, 22050, 120.0 },  // clamped to "1/4"
        { 88200, 1, 2, 16, 5513, 240.0 },   // "1/8" over two bars
        { 88200, 3, 1, 32, 2756, 120.0 },   // "1/32": 2756.25
        { 88200, 4, 1, 12, 7350, 120.0 },   // "1/8T"
        { 88200, 5, 1, 24, 3675, 120.0 },   // "1/16T"
        { 88200, 12, 1, 24, 3675, 120.0 },  // clamped to "1/16T"
        { 88200, 2, 0, 16, 5513, 120.0 },   // bars 0 counts as 1
        { 1000, 2, 1, 16, 63, 10584.0 },    // 62.5 per step
    };

    for (const auto& c : cases)
    {
        auto data = sliceGrid (makeSource (c.length), c.gridDiv, c.bars);
        const auto& starts = data->sliceStarts;

        ASSERT_EQ (starts.size(), c.count) << "div " << c.gridDiv << " bars " << c.bars;
        EXPECT_EQ (starts[0], 0);
        EXPECT_EQ (starts[1], c.second);
        EXPECT_LT (starts.getLast(), c.length);
        EXPECT_DOUBLE_EQ (data->bpm.load(), c.bpm);
        EXPECT_EQ (data->bars.load(), std::max (c.bars, 1));
        expectInsideAndIncreasing (starts, c.length);
    }
}

TEST (SliceEngineGrid, StepBelowOneSampleGivesZero)
{
    // 8 bars of "1/32" on 10 samples: 10 / 256 of a sample per step.
    auto data = sliceGrid (makeSource (10), 3, 8);
    EXPECT_EQ (toVector (data->sliceStarts), (std::vector<int> { 0 }));
    EXPECT_EQ (data->bars.load(), 8);
}

//==============================================================================
// A click on silence at 44.1 kHz refines to exactly 83 samples early: the
// 33-sample envelope rises 16 samples before it, the walk back stops one
// further, and the 1.5 ms pre-roll is 66 samples.
TEST (SliceEngineTransient, ClicksRefineToTheirEnvelopeOnsetMinusPreRoll)
{
    auto s = makeSource (60000);
    const int clicks[] = { 5000, 12000, 20017, 33333, 50000 };

    for (int c : clicks)
        addClick (*s, c);

    auto data = sliceTransient (s);

    std::vector<int> expected;
    for (int c : clicks)
        expected.push_back (c - 83);

    EXPECT_EQ (toVector (data->sliceStarts), expected); // quiet lead-in: no 0 in front
    EXPECT_EQ (data->sliceScores.size(), 5);
}

TEST (SliceEngineTransient, MinimumPeakDistanceIsFourteenFramesAt44k)
{
    const struct { const char* name; int gap; float secondAmplitude; int expectedCount; } cases[] = {
        { "5 frames, louder", 5 * 128, 0.75f, 1 }, // refines 640 samples on: only the distance stops it
        { "13 frames", 13 * 128, 0.5f, 1 },
        { "14 frames", 14 * 128, 0.5f, 2 },
        { "20 frames", 20 * 128, 0.5f, 2 },
    };

    for (const auto& c : cases)
    {
        auto s = makeSource (30000);
        addClick (*s, 10000);
        addClick (*s, 10000 + c.gap, c.secondAmplitude);

        const auto starts = toVector (sliceTransient (s)->sliceStarts);
        ASSERT_EQ ((int) starts.size(), c.expectedCount) << c.name;
        EXPECT_EQ (starts[0], 10000 - 83) << c.name;

        if (c.expectedCount == 2)
        {
            EXPECT_EQ (starts[1], 10000 + c.gap - 83) << c.name;
        }
    }
}

// At 44.1 kHz two candidates 14 frames apart always refine more than 441
// samples apart, so the drop rule is shown at 11025 Hz: 3-frame distance,
// 110-sample drop distance, 220-sample before-window, 16-sample pre-roll.
// Anti-phase steps place the flux peaks (they cancel in the channel-summed
// envelope); small in-phase material places the refined positions.
TEST (SliceEngineTransient, CloseRefinedOnsetIsDroppedButItsFrameStillCounts)
{
    const double rate = 11025.0;
    const int a = 1536;     // first step: flux peak at frame 9, window end 1664
    const int length = a + 4096;

    auto s = makeSource (length, rate);
    setAntiPhase (*s, a, a + 384, 0.25f);           // peak at frame 9
    setAntiPhase (*s, a + 384, a + 640, 0.5f);      // peak at frame 12: 3 frames on, a candidate
    setAntiPhase (*s, a + 640, length, 1.0f);       // peak at frame 14: 2 after 12, 5 after 9

    // Frame 9 refines to 1744 - 17 - 16 = 1711 from this click.
    s->buffer.addSample (0, 1744, 0.01f);
    s->buffer.addSample (1, 1744, 0.01f);

    // From 1814 on a steady in-phase level: frame 12's envelope never falls to
    // a fifth, so it refines to the start of its window, 1828 - 16 = 1812,
    // which is within 110 samples of 1711 and is dropped.
    for (int i = 1814; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            s->buffer.addSample (ch, i, 1.0f / 1024.0f);

    // Frame 14 would refine to 2068 if the dropped frame 12 did not count.
    EXPECT_EQ (toVector (sliceTransient (s)->sliceStarts), (std::vector<int> { 1711 }));
}

TEST (SliceEngineTransient, NoiseBurstsAreFoundJustBeforeTheirOnsets)
{
    // Onsets on frame boundaries, so every burst peaks in the same frame.
    auto s = makeSource (132300);
    const int onsets[] = { 128 * 86, 128 * 258, 128 * 345, 128 * 517, 128 * 775, 128 * 947 };
    int seed = 1;

    for (int onset : onsets)
        addBurst (*s, onset, 0.8f, seed++);

    const auto starts = sliceTransient (s, 0.4f)->sliceStarts;
    ASSERT_EQ (starts.size(), (int) std::size (onsets));

    // The envelope walk stops between 17 samples before the onset (where the
    // 33-sample mean is still 0) and the onset itself; then the pre-roll.
    for (int i = 0; i < starts.size(); ++i)
    {
        EXPECT_GE (starts[i], onsets[i] - 83) << "burst " << i;
        EXPECT_LE (starts[i], onsets[i] - 66) << "burst " << i;
    }
}

TEST (SliceEngineTransient, ThresholdIsClampedToZeroAndOne)
{
    // Strong and weak bursts: the weak ones' normalised flux (about 0.25) lies
    // between the thresholds of 0 (0.04) and 1 (0.6).
    auto s = makeSource (176400);
    const int onsets[] = { 128 * 172, 128 * 516, 128 * 861, 128 * 1204 };
    const float amplitudes[] = { 1.0f, 0.25f, 1.0f, 0.25f };

    for (int i = 0; i < 4; ++i)
        addBurst (*s, onsets[i], amplitudes[i], 10 + i);

    const auto atZero = toVector (sliceTransient (s, 0.0f)->sliceStarts);
    const auto atOne = toVector (sliceTransient (s, 1.0f)->sliceStarts);

    EXPECT_EQ (atZero.size(), 4u);
    EXPECT_EQ (atOne.size(), 2u);

    for (float below : { -0.01f, -1.0f, -100.0f })
        EXPECT_EQ (toVector (sliceTransient (s, below)->sliceStarts), atZero) << below;

    for (float above : { 1.01f, 2.0f, 100.0f })
        EXPECT_EQ (toVector (sliceTransient (s, above)->sliceStarts), atOne) << above;
}

TEST (SliceEngineTransient, QuietIntroStartsAtTheFirstOnsetLoudIntroKeepsZero)
{
    // A tone intro, a gap of silence, then three bursts. The tone has exactly
    // two periods per 512-sample window, so it makes no flux of its own.
    const double introHz = rate44k * 2.0 / 512.0;
    const int onsets[] = { 128 * 172, 128 * 345, 128 * 517 };

    const struct { float introAmplitude; bool leadingZero; } cases[] = {
        { 0.0f, false },
        { 0.01f, false },   // lead-in RMS about 0.07 of the file's
        { 0.3f, true },     // about 1.4 times the file's
        { 0.6f, true },
    };

    for (const auto& c : cases)
    {
        auto s = makeSource (88200);
        addTone (*s, 0, 11025, introHz, c.introAmplitude);
        int seed = 3;

        for (int onset : onsets)
            addBurst (*s, onset, 0.8f, seed++);

        const auto starts = toVector (sliceTransient (s, 0.4f)->sliceStarts);
        const size_t first = c.leadingZero ? 1 : 0;

        ASSERT_EQ (starts.size(), std::size (onsets) + first) << "intro " << c.introAmplitude;

        if (c.leadingZero)
        {
            EXPECT_EQ (starts[0], 0);
        }

        EXPECT_GE (starts[first], onsets[0] - 83) << "intro " << c.introAmplitude;
        EXPECT_LE (starts[first], onsets[0] - 66) << "intro " << c.introAmplitude;
    }
}

TEST (SliceEngineTransient, RefinedPositionsStayInsideTheLoop)
{
    {
        // A step up right at the start refines to 66 samples before sample 0.
        auto s = makeSource (20000);
        for (int i = 0; i < 20000; ++i)
            for (int ch = 0; ch < 2; ++ch)
                s->buffer.setSample (ch, i, i < 300 ? 0.25f : 0.5f);

        const auto starts = sliceTransient (s)->sliceStarts;
        EXPECT_EQ (toVector (starts), (std::vector<int> { 0 }));
    }

    {
        // A peak whose window ends at the loop's end and whose envelope is
        // flat (anti-phase) keeps the window end: L itself, clamped to L - 1.
        // The loud lead-in then puts 0 in front.
        const int length = 128 * 40;
        auto s = makeSource (length);
        setAntiPhase (*s, 5000, length, 0.5f);

        const auto starts = sliceTransient (s)->sliceStarts;
        EXPECT_EQ (toVector (starts), (std::vector<int> { 0, length - 1 }));
    }

    {
        // Bursts and clicks crowded at both ends.
        auto s = makeSource (30000);
        addBurst (*s, 300, 0.9f, 21, 200.0);
        addClick (*s, 700, 0.9f);
        addBurst (*s, 29000, 0.9f, 22, 300.0);
        addClick (*s, 29990, 0.9f);
        addClick (*s, 29999, 0.9f);

        expectInsideAndIncreasing (sliceTransient (s)->sliceStarts, 30000);
    }
}

//==============================================================================
TEST (SliceEngineScores, LowToneScoresNearOneHighToneNearZero)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const int half = (int) rate;
        auto s = makeSource (2 * half, rate);
        addTone (*s, 0, half, 50.0, 0.5f);
        addTone (*s, half, 2 * half, 5000.0, 0.5f);

        const auto scores = SliceEngine::computeSliceScores (s->buffer, { 0, half }, rate);
        ASSERT_EQ (scores.size(), 2);
        EXPECT_GT (scores[0], 0.9f) << rate;
        EXPECT_LE (scores[0], 1.0f) << rate;
        EXPECT_LT (scores[1], 0.05f) << rate;
        EXPECT_GE (scores[1], 0.0f) << rate;
    }
}

TEST (SliceEngineScores, EmptyOrSilentSlicesScoreHalf)
{
    const int length = 4410;
    auto s = makeSource (length);
    addTone (*s, 1000, 2000, 60.0, 0.5f);

    const struct { const char* name; juce::Array<int> starts; int index; } cases[] = {
        { "start equals end", { 1000, 1000, 2000 }, 0 },
        { "start after its end", { 1500, 1000 }, 0 },
        { "start beyond the loop", { 1000, length + 10 }, 1 },
        { "negative start clamped to 0 then silent", { -50, 500, 1000 }, 0 },
        { "silent slice", { 0, 1000 }, 0 },
        { "silent tail", { 1000, 2000 }, 1 },
    };

    for (const auto& c : cases)
    {
        const auto scores = SliceEngine::computeSliceScores (s->buffer, c.starts, rate44k);
        ASSERT_EQ (scores.size(), c.starts.size()) << c.name;
        EXPECT_EQ (scores[c.index], 0.5f) << c.name;
    }

    // Channels in anti-phase sum to silence.
    auto anti = makeSource (length);
    setAntiPhase (*anti, 0, length, 0.5f);
    EXPECT_EQ (SliceEngine::computeSliceScores (anti->buffer, { 0 }, rate44k)[0], 0.5f);

    EXPECT_TRUE (SliceEngine::computeSliceScores (s->buffer, {}, rate44k).isEmpty());
    EXPECT_TRUE (SliceEngine::computeSliceScores (makeSource (0)->buffer, { 0 }, rate44k).isEmpty());
}

TEST (SliceEngineScores, FilterRestartsForEverySlice)
{
    // The same tone scores the same whether or not a loud slice precedes it.
    auto s = makeSource (8820);
    addTone (*s, 0, 8820, 120.0, 0.5f);
    const auto alone = SliceEngine::computeSliceScores (s->buffer, { 4410 }, rate44k);

    auto t = makeSource (8820);
    addTone (*t, 0, 8820, 120.0, 0.5f);
    for (int i = 0; i < 4410; ++i)
        for (int ch = 0; ch < 2; ++ch)
            t->buffer.setSample (ch, i, 0.9f);

    const auto after = SliceEngine::computeSliceScores (t->buffer, { 0, 4410 }, rate44k);
    EXPECT_EQ (after[1], alone[0]);
}
