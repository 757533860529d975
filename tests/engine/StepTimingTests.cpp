/*
 * Calls the processor's step functions directly with windows given in beats, then pulls samples
 * one at a time from the sampler and compares them with values worked out by hand. Clicks show
 * which slice began and on which sample; a ramp shows how far into the loop a voice is reading.
 * Voices outlive a call, so where a test compares several renders, the earlier voices must have
 * ended or been reset first.
 */
#include <gtest/gtest.h>

#include "support/TestLoops.h"

using namespace dalko::test;

namespace
{
    constexpr double sr = 48000.0;
    // A tempo whose beats per sample is a power of two keeps every step on an exact sample.
    constexpr int beat = 16384;
    constexpr double bps = 1.0 / beat;

    /** Runs the sampler alone for numSamples after the steps were fired. */
    juce::AudioBuffer<float> renderSampler (DalkoAudioProcessor& p, int numSamples)
    {
        juce::AudioBuffer<float> out (2, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto [l, r] = p.sampler.renderNextSample();
            out.setSample (0, i, l);
            out.setSample (1, i, r);
        }
        return out;
    }

    juce::Array<int> repeated (int value, int count)
    {
        juce::Array<int> steps;
        steps.insertMultiple (0, value, count);
        return steps;
    }

    struct StepTiming : public ::testing::Test
    {
        StepTiming() { p.prepareToPlay (sr, 512); }

        // Fires the steps of the half-open window [from, to), in beats. The default block of 2^20
        // samples exceeds the longest window used here (8 beats, 131072 samples), so delays are
        // clamped only where a test passes its own numSamples.
        void fire (const juce::Array<int>& steps, const DalkoSampleData::Ptr& data, double from, double to,
                   float chance = 1.0f, int offset = 0, int numSamples = 1 << 20)
        {
            p.fireStepsInWindow (steps, from, to, bps, data, 1.0, false, 0.0, false, 0.0, 0.0, chance, offset,
                                 numSamples, SliceVoice::Origin::sequencer);
        }

        DalkoAudioProcessor p;
    };
}

TEST_F (StepTiming, GridScalesEveryPatternToFillOneLoop)
{
    // Five unequal slices in a 2-bar loop (8 beats) of 10000 samples.
    const juce::Array<int> starts { 0, 1000, 3000, 6000, 8000 };
    auto uneven = makeRampLoop (starts, 10000, sr, 2);
    auto even = makeClickLoop (16, beat / 4, sr);

    // unscaledSum is the pattern's length in beats before scaling: a slice counts its share of the
    // loop's samples times the loop's beats, a rest the loop's beats divided by the slice count.
    // Step 20 takes the last slice, 8000 to 10000, so 0.2 * 8 = 1.6 beats and a scale of 5.
    struct Case { const char* name; DalkoSampleData::Ptr data; juce::Array<int> steps; double unscaledSum; };
    const Case cases[] = {
        { "slice order, one step per slice", even, sliceOrder (16), 4.0 },
        { "first half of the slices", even, sliceOrder (8), 2.0 },
        { "sixteen rests over sixteen slices", even, repeated (-1, 16), 4.0 },
        { "four rests over sixteen slices", even, repeated (-1, 4), 1.0 },
        { "step beyond the slice count plays the last slice", uneven, { 20 }, 2000.0 / 10000.0 * 8.0 },
        { "uneven slices in order close the loop", uneven, sliceOrder (5), 8.0 },
        { "rest over five slices", uneven, { -1, 1 }, 8.0 / 5.0 + 2000.0 / 10000.0 * 8.0 },
        { "empty pattern", even, {}, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto g = p.computeStepGrid (c.steps, c.data);
        EXPECT_EQ (g.data, c.data.get());
        EXPECT_EQ (g.sliceCount, c.data->sliceStarts.size());
        EXPECT_DOUBLE_EQ (g.totalSamples, c.data->source->buffer.getNumSamples());
        EXPECT_DOUBLE_EQ (g.loopBeats, c.data->bars.load() * 4.0);
        EXPECT_DOUBLE_EQ (g.restBeats, g.loopBeats / g.sliceCount);
        // An empty pattern has a sum of 0, which cannot be divided by, so its scale is expected to
        // be 1. For { -1, 1 } the sum is 1.6 + 1.6 = 3.2 and the scale 2.5.
        EXPECT_DOUBLE_EQ (g.scale, c.unscaledSum > 0 ? g.loopBeats / c.unscaledSum : 1.0);
    }
}

TEST_F (StepTiming, StepsStartAtTheirSamplesInsideTheWindow)
{
    auto data = makeClickLoop (16, beat / 4, sr);

    // [0, 1) beats: steps 0..3 at 0, 0.25, 0.5, 0.75 beats.
    fire (sliceOrder (16), data, 0.0, 1.0);
    // The last slice starts at 0.75 beat and lasts a quarter beat, so two beats of rendering leave
    // no voice sounding when the next window is fired.
    EXPECT_EQ (findClicks (renderSampler (p, 2 * beat)),
               (std::vector<Click> { { 0, clickValue (0) }, { beat / 4, clickValue (1) }, { beat / 2, clickValue (2) },
                                     { 3 * beat / 4, clickValue (3) } }));
    EXPECT_EQ (p.lastTriggeredSlice.load(), 3);

    // Eight steps over the same slices: scale 2, every step half a beat; a
    // window offset in the block shifts every delay.
    fire (sliceOrder (8), data, 1.0, 2.0, 1.0f, 100);
    EXPECT_EQ (findClicks (renderSampler (p, 2 * beat)),
               (std::vector<Click> { { 100, clickValue (2) }, { 100 + beat / 2, clickValue (3) } }));
}

TEST_F (StepTiming, WindowEdgesAndRepetitions)
{
    auto data = makeClickLoop (4, 6000, sr); // four steps of one beat each, shorter than a beat's samples

    struct Case { const char* name; double from, to; std::vector<Click> expected; };
    const std::vector<Case> cases = {
        { "a step exactly at the window start fires", 1.0, 1.5, { { 0, clickValue (1) } } },
        { "a step exactly at the window end does not", 0.5, 1.0, {} },
        { "a window ending before it starts fires nothing", 2.0, 1.0, {} },
        { "a window longer than a loop fires each repetition", 3.0, 11.0,
          { { 0, clickValue (3) }, { 4 * beat, clickValue (3) }, { beat, clickValue (0) }, { 5 * beat, clickValue (0) },
            { 2 * beat, clickValue (1) }, { 6 * beat, clickValue (1) }, { 3 * beat, clickValue (2) },
            { 7 * beat, clickValue (2) } } },
        { "a window far along wraps onto the loop", 401.0, 402.0, { { 0, clickValue (1) } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fire (sliceOrder (4), data, c.from, c.to);
        auto clicks = findClicks (renderSampler (p, 8 * beat));
        // The long case is listed step by step: step 3 falls on beats 3 and 7, which are 0 and 4
        // beats into a window starting at 3. Clicks are found in order of time, so the list is
        // sorted first.
        auto expected = c.expected;
        auto bySample = [] (const Click& a, const Click& b) { return a.sample < b.sample; };
        std::sort (expected.begin(), expected.end(), bySample);
        EXPECT_EQ (clicks, expected);
    }
}

TEST_F (StepTiming, DelaysAreClampedIntoTheBlock)
{
    auto data = makeClickLoop (4, 6000, sr);
    // The step at beat 1 lies half a beat in, beyond a 512-sample block.
    fire (sliceOrder (4), data, 0.5, 1.5, 1.0f, 0, 512);
    // Half a beat is a delay of 8192 samples; the step is moved to the block's last sample, 511,
    // rather than dropped.
    EXPECT_EQ (findClicks (renderSampler (p, beat)), (std::vector<Click> { { 511, clickValue (1) } }));
}

TEST_F (StepTiming, ChanceDrawsOncePerOccurrence)
{
    auto data = makeClickLoop (16, 600, sr);
    const auto steps = sliceOrder (16);
    for (const float chance : { 0.0f, 0.5f, 0.9f })
    {
        SCOPED_TRACE (chance);
        p.chanceRng.setSeed (1234);
        // Replays the processor's draws from the same seed: a step fires when its draw is below
        // the chance. Since nextFloat can return 0 but not 1, chance 0 fires nothing, yet still
        // has to use up 64 draws.
        juce::Random predictor (1234);

        // 64 occurrences: four loops of sixteen steps, one window per loop.
        int expectedFires = 0;
        for (int i = 0; i < 64; ++i)
            if (predictor.nextFloat() < chance)
                ++expectedFires;

        int fires = 0;
        for (int loop = 0; loop < 4; ++loop)
        {
            fire (steps, data, loop * 4.0, loop * 4.0 + 4.0, chance);
            fires += (int) findClicks (renderSampler (p, 4 * beat + 600)).size();
        }

        EXPECT_EQ (fires, expectedFires);
        // The next number of both generators agrees only if they stand at the same point, which a
        // count of fires alone would not show.
        EXPECT_EQ (p.chanceRng.nextInt(), predictor.nextInt()) << "one draw per occurrence, no more";
    }

    // Chance 1 fires everything and draws nothing.
    p.chanceRng.setSeed (99);
    juce::Random untouched (99);
    fire (steps, data, 0.0, 4.0, 1.0f);
    EXPECT_EQ (findClicks (renderSampler (p, 4 * beat + 600)).size(), 16u);
    EXPECT_EQ (p.chanceRng.nextInt(), untouched.nextInt());
}

TEST_F (StepTiming, HandoverStartsTheCurrentStepPartWay)
{
    // Eight slices of 11025 samples in a one-bar loop: step 4 spans beats 2.0 .. 2.5.
    juce::Array<int> starts;
    for (int k = 0; k < 8; ++k)
        starts.add (k * 11025);
    auto data = makeRampLoop (starts, 8 * 11025, sr);
    const float length = 8.0f * 11025.0f;

    // In a loop of 4 beats all three positions wrap to 2.3, the negative one included. Step 4
    // began at 2.0 and lasts 0.5, so 0.3 / 0.5 = 0.6 of it has passed, which is 6615 of its 11025
    // samples.
    for (const double position : { 6.3, 2.3, -1.7 })
    {
        SCOPED_TRACE (position);
        // The handed-over voice still has 4410 samples to play and only 1000 are rendered, so each
        // position needs a sampler without voices from the one before.
        p.prepareToPlay (sr, 512);

        // An old sequenced voice sounding a long slice.
        p.sampler.triggerSlice (data, 0, 1.0f, 1.0, false, 0.0, false, 0.0, 0.0, 0,
                                SliceVoice::Origin::sequencer, 0.0);
        p.sampler.renderNextSample();

        // An attack of 200 ms is capped to 5 ms for the handed-over step.
        p.performPatternHandover (sliceOrder (8), data, position, 1.0, false, 0.0, false, 200.0, 0.0, 0);
        EXPECT_EQ (p.lastTriggeredSlice.load(), 4);

        const auto out = renderSampler (p, 1000);
        // 5 ms is 240 samples, so the new voice's first sample is expected at 1/240 of its level.
        const float attackSamples = (float) (0.005 * sr);
        const float oldVoice = 2.0f / length;                                 // old voice's second sample, unfaded
        const float handedOver = (4.0f * 11025.0f + 6615.0f + 1.0f) / length; // fraction 0.6 of the slice
        EXPECT_NEAR (out.getSample (0, 0), oldVoice + handedOver / attackSamples, 1e-6f);

        // The old voice has faded after 8 ms; the new one has risen to full level.
        EXPECT_NEAR (out.getSample (0, 999), (4.0f * 11025.0f + 6615.0f + 1000.0f) / length, 1e-5f);
    }
}

TEST_F (StepTiming, HandoverOntoARestLeavesTheOldPatternPlaying)
{
    auto data = makeRampLoop ({ 0, 48000 }, 96000, sr);
    p.sampler.triggerSlice (data, 0, 1.0f, 1.0, false, 0.0, false, 0.0, 0.0, 0, SliceVoice::Origin::sequencer, 0.0);
    p.lastTriggeredSlice = -1;

    // Slice 1 fills half the loop and a rest over two slices the other half, so the rest spans
    // beats 2 to 4 and position 3.0 lies in it.
    p.performPatternHandover ({ 1, -1 }, data, 3.0, 1.0, false, 0.0, false, 0.0, 0.0, 0);
    EXPECT_EQ (p.lastTriggeredSlice.load(), -1);

    const auto out = renderSampler (p, 1000);
    EXPECT_NEAR (out.getSample (0, 999), 1000.0f / 96000.0f, 1e-6f) << "no fade";
}

TEST_F (StepTiming, NothingFiresWithoutDataSlicesOrSteps)
{
    // Only the slice list is emptied; the clicks stay in the buffer, so a voice started by mistake
    // would show up in the render below.
    auto noSlices = makeClickLoop (4, 6000, sr);
    noSlices->sliceStarts.clear();

    fire (sliceOrder (4), nullptr, 0.0, 4.0);
    fire (sliceOrder (4), noSlices, 0.0, 4.0);
    fire ({}, makeClickLoop (4, 6000, sr), 0.0, 4.0);
    p.performPatternHandover ({}, makeClickLoop (4, 6000, sr), 1.5, 1.0, false, 0.0, false, 0.0, 0.0, 0);
    p.performPatternHandover (sliceOrder (4), noSlices, 1.5, 1.0, false, 0.0, false, 0.0, 0.0, 0);

    EXPECT_TRUE (findClicks (renderSampler (p, 4 * beat + 6000)).empty());
    EXPECT_EQ (p.lastTriggeredSlice.load(), -1);
}
