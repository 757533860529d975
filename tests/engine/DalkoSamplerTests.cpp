/*
 * Pins down how a sampler picks voices, reads a slice, shapes its level and lets go of it, by
 * triggering synthetic loops and checking the output sample by sample. The loops are built so that
 * the output explains itself: a ramp shows which index was read, a constant shows the envelope
 * alone. Tests trigger through one helper, then either render a fixed number of samples or run
 * until no voice is active, and also read the voices' own fields. Rendering advances the shared
 * voices, so a case that leaves one sounding must stop it before the next case starts.
 */
#include <gtest/gtest.h>
#include "engine/DalkoSampler.h"
#include "support/AllocationCounter.h"
#include "support/SampleDataFixtures.h"

#include <cmath>
#include <vector>

using dalko::test::makeData;
using dalko::test::makeSource;

namespace
{
    using Origin = SliceVoice::Origin;
    using Frame = std::pair<float, float>;

    /** triggerSlice's arguments, with the values of a plain MIDI note at full level. */
    struct Start
    {
        int slice = 0;
        float gain = 1.0f;
        // Without grain this scales the read step, so 2.0 skips every other sample and plays the
        // slice in half the time. With grain it sets the duration alone.
        double rate = 1.0;
        bool grain = false;
        // Without grain a transposition also changes the length: 12 semitones double the read
        // step. With grain the length depends on rate only.
        double semitones = 0.0;
        bool reverse = false;
        double attackMs = 0.0;
        double releaseMs = 0.0;
        // Counted in output samples. The voice is already active while it waits, so it can be told
        // to fade before it has sounded.
        int delay = 0;
        // Decides whether stopSequencerVoices fades the voice; midi voices play on.
        Origin origin = Origin::midi;
        // Samples skipped from where playing begins, so a reversed voice starts that much below
        // the slice's end. In grain mode an offset also rules out the unstretched opening.
        double offset = 0.0;
    };

    void trigger (DalkoSampler& s, const DalkoSampleData::Ptr& data, const Start& a)
    {
        s.triggerSlice (data, a.slice, a.gain, a.rate, a.grain, a.semitones, a.reverse, a.attackMs,
                        a.releaseMs, a.delay, a.origin, a.offset);
    }

    // A voice that is delayed or fading still counts as active, so silence in the output does not
    // mean that this returns false.
    bool anyActive (const DalkoSampler& s)
    {
        for (const auto& v : s.voices)
            if (v.active)
                return true;
        return false;
    }

    /** Every output sample until all voices are free (the call that frees the last one included). */
    std::vector<Frame> renderUntilFree (DalkoSampler& s, int limit = 1000000)
    {
        // The limit keeps a voice that does not end from hanging the test; the size checks of the
        // callers then fail instead. Rendering advances every voice, so samples already rendered
        // before this call are not in the result.
        std::vector<Frame> out;
        while (anyActive (s) && (int) out.size() < limit)
            out.push_back (s.renderNextSample());
        return out;
    }

    /** A ramp whose value names its index exactly: i / 4096. */
    DalkoSampleData::Ptr rampData (double rate = 44100.0)
    {
        // Dividing by 4096, a power of two, leaves each index below 4000 exact in a float, so a
        // test can multiply by 4096 to get the read position back. The last slice, from 2000, runs
        // to the end of the file at 4000.
        return makeData (makeSource (2, 4000, rate, [] (int, int i) { return (float) i / 4096.0f; }),
                         { 0, 1000, 2000 });
    }

    // One slice over the whole file. With a constant input, interpolation has nothing to change,
    // so output divided by value is the envelope's level.
    DalkoSampleData::Ptr dcData (int length, float value = 0.5f)
    {
        return makeData (makeSource (2, length, 44100.0, [value] (int, int) { return value; }), { 0 });
    }

    // Each test gets a new sampler, so voices are free and the trigger counter is 0 at its start.
    // At 44.1 kHz a millisecond is 44.1 samples, which gives the sample counts used below, such as
    // 441 for 10 ms. The aliases of this fixture only give the groups of tests their own suite
    // names.
    struct Prepared : public ::testing::Test
    {
        DalkoSampler sampler;
        void SetUp() override { sampler.prepareToPlay (44100.0, 512); }
    };
}

//==============================================================================
using DalkoSamplerVoices = Prepared;

TEST_F (DalkoSamplerVoices, SeventeenthTriggerStealsTheOldestVoice)
{
    // Nothing is rendered in this test, so no voice can end by itself and a slot is freed only by
    // the explicit stop below.
    auto data = dcData (100000);

    for (int i = 0; i < 16; ++i)
        trigger (sampler, data, {});

    // Free voices are taken from the lowest index up, and the counter is raised before it is
    // stored, so order runs from 1 to 16. The lowest order marks the oldest voice.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_TRUE (sampler.voices[(size_t) i].active);
        EXPECT_EQ (sampler.voices[(size_t) i].order, i + 1);
    }

    Start stolen;
    stolen.grain = true;
    stolen.origin = Origin::sequencer;
    trigger (sampler, data, stolen);

    // Mode and origin differ from the values voice 0 had, which shows that stealing replaces the
    // voice's settings and not just its age.
    EXPECT_EQ (sampler.triggerCounter, 17);
    EXPECT_EQ (sampler.voices[0].order, 17);
    EXPECT_EQ (sampler.voices[0].mode, 1);
    EXPECT_EQ (sampler.voices[0].origin, Origin::sequencer);
    EXPECT_EQ (sampler.voices[1].order, 2);

    // The next steal takes the next oldest, voice 1; a freed voice is reused first.
    trigger (sampler, data, {});
    EXPECT_EQ (sampler.voices[1].order, 18);

    // Voice 2, with order 3, is the oldest at this point. The trigger must still go to voice 7,
    // since stealing is for when no voice is free.
    sampler.voices[7].stop();
    trigger (sampler, data, {});
    EXPECT_EQ (sampler.voices[7].order, 19);
    EXPECT_EQ (sampler.voices[2].order, 3);
}

TEST_F (DalkoSamplerVoices, InvalidTriggersChangeNothing)
{
    auto data = rampData();
    auto noSource = rampData();
    // A separate object, because clearing the source of the shared data would make the two index
    // cases fail for the wrong reason.
    noSource->source = nullptr;

    struct Case { const char* name; DalkoSampleData::Ptr data; int slice; };
    const Case cases[] = {
        { "null sample", nullptr, 0 },
        { "null source", noSource, 0 },
        { "negative index", data, -1 },
        { "index equal to the slice count", data, 3 },
    };

    // The cases share one sampler, so a count or voice taken by one of them would also show up in
    // those after it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Start a;
        a.slice = c.slice;
        trigger (sampler, c.data, a);

        EXPECT_EQ (sampler.triggerCounter, 0);
        for (const auto& v : sampler.voices)
        {
            EXPECT_FALSE (v.active);
            EXPECT_EQ (v.sample, nullptr);
            EXPECT_EQ (v.order, 0);
        }
    }
}

TEST_F (DalkoSamplerVoices, EmptySliceConsumesACountButStaysFree)
{
    // A slice ends where the next one starts, so starts that are out of order give slice 1 an end
    // below its start. The count is taken before the slice turns out to be empty; order values can
    // therefore have gaps, and only their comparison matters.
    auto data = makeData (makeSource (1, 100, 44100.0, [] (int, int) { return 0.5f; }), { 0, 50, 40 });

    Start a;
    a.slice = 1; // [50, 40): empty
    trigger (sampler, data, a);

    EXPECT_EQ (sampler.triggerCounter, 1);
    EXPECT_FALSE (sampler.voices[0].active);
}

//==============================================================================
using DalkoSamplerPlain = Prepared;

TEST_F (DalkoSamplerPlain, PlaysTheExpectedFileSamples)
{
    struct Case
    {
        const char* name;
        double fileRate, semitones, rate;
        bool reverse;
        // Index of the first file sample read, signed distance between reads, and number of reads
        // that sound. Reversed, the reads go from 1999 down to 1001, which is 999 of them, because
        // reaching the slice's start at 1000 ends the voice.
        int first, step, count;
    };

    // Slice 1 is [1000, 2000); the ramp's value i / 4096 names the sample read.
    const Case cases[] = {
        { "forward", 44100.0, 0.0, 1.0, false, 1000, 1, 1000 },
        { "reversed stops just above the start", 44100.0, 0.0, 1.0, true, 1999, -1, 999 },
        { "octave up plays in half the time", 44100.0, 12.0, 1.0, false, 1000, 2, 500 },
        { "octave up reversed", 44100.0, 12.0, 1.0, true, 1999, -2, 500 },
        { "double host tempo", 44100.0, 0.0, 2.0, false, 1000, 2, 500 },
        { "file at twice the host rate", 88200.0, 0.0, 1.0, false, 1000, 2, 500 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto data = rampData (c.fileRate);

        Start a;
        a.slice = 1;
        a.semitones = c.semitones;
        a.rate = c.rate;
        a.reverse = c.reverse;
        trigger (sampler, data, a);

        // The increment is the product of pitch ratio, rate and file rate over host rate, and
        // stays positive when reversed; the direction is kept apart from it.
        EXPECT_NEAR (sampler.voices[0].increment, (double) std::abs (c.step), 1e-12);

        const auto out = renderUntilFree (sampler);

        // The voice sounds count samples; the call after them finds the end and is silent.
        ASSERT_EQ ((int) out.size(), c.count + 1);
        EXPECT_EQ (out.back(), Frame (0.0f, 0.0f));

        for (int k = 0; k < c.count; ++k)
        {
            // A release of 0 ms is one output sample: only a last read less than a
            // step from the slice's far end plays below full level.
            const auto pos = c.first + k * c.step;
            // Distance to the slice's end in output samples, not file samples. Octave up reversed
            // makes its last read at 1001, so (1001 - 1000) / 2 = 0.5 and that sample plays at
            // half level. In the other cases the last read is a full step away and keeps full
            // level.
            const auto remaining = (c.reverse ? pos - 1000 : 2000 - pos) / std::abs ((double) c.step);
            const auto expected = (float) pos / 4096.0f * (float) std::min (remaining, 1.0);
            ASSERT_NEAR (out[(size_t) k].first, expected, 1e-6) << "sample " << k;
            ASSERT_EQ (out[(size_t) k].first, out[(size_t) k].second);
        }

        // A voice that runs out must also drop its sample, otherwise an idle sampler would keep
        // the loop alive.
        EXPECT_EQ (sampler.voices[0].sample, nullptr);
    }
}

TEST_F (DalkoSamplerPlain, OffsetStartsPartWay)
{
    auto data = rampData();

    for (bool reverse : { false, true })
    {
        SCOPED_TRACE (reverse ? "reversed" : "forward");
        Start a;
        a.slice = 1;
        a.reverse = reverse;
        a.offset = 250.0;
        trigger (sampler, data, a);

        const auto out = renderUntilFree (sampler);
        ASSERT_FALSE (out.empty());
        // The offset counts in the playing direction: 1000 + 250 = 1250 forward and 1999 - 250 =
        // 1749 reversed.
        EXPECT_NEAR (out[0].first * 4096.0f, reverse ? 1749.0f : 1250.0f, 1e-3);
        // Forward reads 1250 to 1999, 750 samples, and reversed reads 1749 to 1001, 749 samples.
        // Each run has one more call, the silent one that frees the voice.
        EXPECT_EQ ((int) out.size(), reverse ? 750 : 751);
    }
}

TEST_F (DalkoSamplerPlain, ReadsAcrossTheSliceEdgeIntoTheNeighbour)
{
    // Half-way between 1999 and 2000 the spline uses 1998 … 2001, the next slice's
    // samples (clamping to the slice would bend the ramp). Half a sample from the
    // end, the one-sample release plays it at half level.
    auto data = rampData();
    Start a;
    a.slice = 1;
    a.offset = 999.5;
    trigger (sampler, data, a);

    const auto out = sampler.renderNextSample();
    EXPECT_NEAR (out.first * 4096.0f, 0.5f * 1999.5f, 1e-3);
}

//==============================================================================
using DalkoSamplerEnvelope = Prepared;

TEST_F (DalkoSamplerEnvelope, AttackRampsLinearly)
{
    struct Case { const char* name; bool grain; double attackMs; };
    const Case cases[] = {
        { "plain, 0 ms", false, 0.0 },
        { "plain, 200 ms", false, 200.0 },
        { "grain, 200 ms", true, 200.0 },
    };

    auto data = dcData (30000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A case renders 12000 of 30000 samples, so its voice is still sounding here and would be
        // added to the next case's output.
        sampler.stopAllVoices();
        Start a;
        a.grain = c.grain;
        a.attackMs = c.attackMs;
        trigger (sampler, data, a);

        // An attack of 0 ms becomes one sample, which puts the very first output at full level and
        // avoids a division by zero.
        const auto attack = std::max (c.attackMs * 44.1, 1.0); // 8820 samples at 200 ms
        // Grain overlap-add of DC is exact to float precision except where the
        // second grain's first window value lands (about 6e-6 relative).
        const auto tol = c.grain ? 5e-6 : 1e-6;

        for (int k = 0; k < 12000; ++k)
        {
            const auto level = sampler.renderNextSample().first / 0.5f;
            // The ramp does not start from zero: sample 0 is at 1 / 8820 for 200 ms, and sample
            // 8819 is the first at full level. The rest of the 12000 samples check that it stays
            // there.
            const auto expected = std::min ((k + 1) / attack, 1.0);
            ASSERT_NEAR (level, expected, tol) << "sample " << k;
        }
    }
}

TEST_F (DalkoSamplerEnvelope, ReleaseLongerThanTheSliceStartsBelowFullLevel)
{
    auto data = dcData (100);

    for (bool grain : { false, true })
    {
        SCOPED_TRACE (grain ? "grain" : "plain");
        Start a;
        a.grain = grain;
        a.releaseMs = 20.0; // 882 samples over a 100-sample slice
        trigger (sampler, data, a);

        const auto out = renderUntilFree (sampler);
        // The two modes end differently: a plain voice needs a 101st, silent call to find the end,
        // a grain voice is freed with its 100th sample.
        ASSERT_GE (out.size(), 100u);

        // The level follows the samples left, not the time since the release began. With 100 of
        // 882 left it starts at about 0.113 and falls from there, instead of starting at full
        // level and being cut off.
        for (int k = 0; k < 100; ++k)
            ASSERT_NEAR (out[(size_t) k].first / 0.5f, (100.0 - k) / 882.0, 1e-6) << "sample " << k;
    }
}

TEST_F (DalkoSamplerEnvelope, ReleaseFadesTheLastSamplesOfTheSlice)
{
    auto data = dcData (5000);
    Start a;
    a.releaseMs = 10.0; // 441 samples
    trigger (sampler, data, a);

    const auto out = renderUntilFree (sampler);
    ASSERT_EQ (out.size(), 5001u);
    // With 442 samples left the release has not begun, and at 441 left it is still at 1. The last
    // sounding sample, 4999, is at 1 / 441; silence comes one call later.
    EXPECT_FLOAT_EQ (out[5000 - 442].first, 0.5f);
    EXPECT_NEAR (out[5000 - 441].first / 0.5f, 1.0, 1e-6);
    EXPECT_NEAR (out[5000 - 200].first / 0.5f, 200.0 / 441.0, 1e-6);
    EXPECT_NEAR (out[4999].first / 0.5f, 1.0 / 441.0, 1e-6);
}

//==============================================================================
using DalkoSamplerGrain = Prepared;

TEST_F (DalkoSamplerGrain, EqualRatesReproduceTheSlice)
{
    // Also used below as the expected output. The channel shifts the phase, so swapped or merged
    // channels would not match.
    const auto fill = [] (int c, int i) {
        return 0.25f * (float) std::sin (0.0627 * i + c) * (float) std::cos (0.0013 * i);
    };
    auto data = makeData (makeSource (2, 20000, 44100.0, fill), { 0, 2000, 12000 });

    Start a;
    a.slice = 1;
    a.grain = true;
    trigger (sampler, data, a);

    const auto& v = sampler.voices[0];
    // 12 ms at 44.1 kHz is 529.2 samples. The value stays fractional, it is not rounded to whole
    // samples.
    EXPECT_NEAR (v.keepLength, 529.2, 1e-9);
    EXPECT_DOUBLE_EQ (v.outLength, 10000.0);

    const auto out = renderUntilFree (sampler);
    // Overlapping grains read the same file positions when nothing is stretched or transposed, so
    // their windows must add up to 1 for the slice to come back unchanged.
    ASSERT_EQ (out.size(), 10000u);

    double worst = 0.0;
    for (int k = 0; k < 10000; ++k)
    {
        worst = std::max (worst, (double) std::abs (out[(size_t) k].first - fill (0, 2000 + k)));
        worst = std::max (worst, (double) std::abs (out[(size_t) k].second - fill (1, 2000 + k)));
    }
    EXPECT_LT (worst, 2e-6);
}

TEST_F (DalkoSamplerGrain, VoiceLastsCeilOfItsOutputLength)
{
    // The odd length makes some divisions leave a fraction: 10001 / 1.5 = 6667.33 must last 6668
    // samples. The semitones are absent from the expected value because transposing must not
    // change the duration.
    auto data = dcData (10001);

    struct Case { double rate, semitones; };
    for (const auto& c : { Case { 1.0, 0.0 }, Case { 0.5, 7.0 }, Case { 1.5, -12.0 }, Case { 3.0, 0.0 } })
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate << " semitones " << c.semitones);
        Start a;
        a.grain = true;
        a.rate = c.rate;
        a.semitones = c.semitones;
        trigger (sampler, data, a);

        const auto expected = std::ceil (10001.0 / c.rate);
        EXPECT_EQ ((double) renderUntilFree (sampler).size(), expected);
    }
}

TEST_F (DalkoSamplerGrain, HalfTempoStretchesAfterTheOpening)
{
    const int len = 20000;
    auto data = dcData (len);
    Start a;
    a.grain = true;
    a.rate = 0.5;
    trigger (sampler, data, a);

    // A reference, so the reads of readPos below follow the voice as it renders.
    const auto& v = sampler.voices[0];
    const double keep = 529.2, h = 661.0;
    EXPECT_DOUBLE_EQ (v.outLength, 2.0 * len);
    EXPECT_DOUBLE_EQ (v.keepLength, keep);
    EXPECT_DOUBLE_EQ (v.naturalHop, h);
    // The opening passes at natural speed, so the rest of the file has to fill the rest of the
    // output: 19470.8 samples over 39470.8. That gives a hop of about 326.1, a little less than
    // the 330.5 of 661 at half rate, and the slice still ends on time.
    EXPECT_NEAR (v.stretchHop, (len - keep) * h / (2.0 * len - keep), 1e-9);

    // Grain 1 reads at 0 and advances by the natural hop (0 < 12 ms); every later grain by stretchHop.
    sampler.renderNextSample();
    EXPECT_DOUBLE_EQ (v.readPos, h);

    for (int grain = 2; grain <= 10; ++grain)
    {
        // A grain starts every 661 output samples whatever the tempo; only the distance between
        // their read positions is stretched. The single sample rendered above started grain 1, so
        // each 661 more reach the start of exactly one further grain.
        for (int i = 0; i < 661; ++i)
            sampler.renderNextSample();
        EXPECT_NEAR (v.readPos, h + (grain - 1) * v.stretchHop, 1e-6) << "grain " << grain;
    }

    // Adds the 1 + 9 * 661 = 5950 samples already rendered, which leaves 34050 of the 40000.
    EXPECT_EQ ((int) renderUntilFree (sampler).size() + 1 + 9 * 661, 2 * len);
}

TEST_F (DalkoSamplerGrain, NoUnstretchedOpeningWhenItCannotApply)
{
    struct Case { const char* name; int length; bool reverse; double offset; double rate; double keep; };
    const Case cases[] = {
        { "normal slice keeps 12 ms", 20000, false, 0.0, 0.5, 529.2 },
        { "reversed", 20000, true, 0.0, 0.5, 0.0 },
        { "offset", 20000, false, 10.0, 0.5, 0.0 },
        { "shorter than 12 ms", 500, false, 0.0, 0.5, 0.0 },
        { "stretched rest shorter than a hop", 1100, false, 0.0, 1.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto data = dcData (c.length);
        // Nothing is rendered here, so without this the next trigger would take voice 1 while the
        // checks look at voice 0.
        sampler.stopAllVoices();
        Start a;
        a.grain = true;
        a.reverse = c.reverse;
        a.offset = c.offset;
        a.rate = c.rate;
        trigger (sampler, data, a);

        const auto& v = sampler.voices[0];
        EXPECT_DOUBLE_EQ (v.keepLength, c.keep);
        if (c.keep == 0.0)
        {
            // With no opening kept, the hop is simply scaled by the rate, 0.5 * 661 = 330.5. In
            // the last case 1100 - 529.2 = 570.8 samples would remain, less than one hop, so the
            // whole slice is treated as stretched.
            EXPECT_DOUBLE_EQ (v.stretchHop, c.rate * 661.0);
        }
    }
}

TEST_F (DalkoSamplerGrain, ReversedPlaysTheSliceBackwards)
{
    auto data = rampData();
    Start a;
    a.slice = 1;
    a.grain = true;
    a.reverse = true;
    trigger (sampler, data, a);

    // Unlike a plain reversed voice, which stops at 1001, the grain voice also plays sample 1000
    // and takes exactly 1000 calls. The tolerance is in file samples; 0.02 of them is about 5e-6
    // in level.
    const auto out = renderUntilFree (sampler);
    ASSERT_EQ (out.size(), 1000u);
    for (int k = 0; k < 1000; ++k)
        ASSERT_NEAR (out[(size_t) k].first * 4096.0f, 1999.0f - k, 0.02f) << "sample " << k;
}

//==============================================================================
using DalkoSamplerStop = Prepared;

TEST_F (DalkoSamplerStop, SequencerFadeSparesMidiAndWaitsOutADelay)
{
    auto data = dcData (100000);

    Start midi;
    trigger (sampler, data, midi);

    Start seq;
    seq.origin = Origin::sequencer;
    trigger (sampler, data, seq);

    Start delayed = seq;
    delayed.delay = 100;
    trigger (sampler, data, delayed);

    // Passing 0 does not cut the voices off; they still get the 8 ms fade.
    sampler.stopSequencerVoices (0.0f);
    EXPECT_FALSE (sampler.voices[0].fading);
    EXPECT_TRUE (sampler.voices[1].fading);
    EXPECT_TRUE (sampler.voices[2].fading);

    const auto step = 1.0 / 352.8; // 8 ms at 44.1 kHz
    // Sample n of the fade plays before the level is lowered, so sample 0 is at 1. Sample 352 is
    // the last above zero, since 353 steps exceed 352.8.
    const auto fade = [step] (int n) { return n < 0 ? 0.0 : std::max (1.0 - n * step, 0.0); };

    // The delayed voice ends its fade at sample 452, so 600 samples cover both fades and then the
    // midi voice alone.
    for (int k = 0; k < 600; ++k)
    {
        // Voice 1 fades from the first sample; voice 2 is silent for 100 samples, then fades from 1.
        const auto delayedLevel = k < 100 ? 0.0 : fade (k - 100);
        const auto expected = 0.5 * (1.0 + fade (k) + delayedLevel);
        ASSERT_NEAR (sampler.renderNextSample().first, expected, 1e-5) << "sample " << k;

        if (k == 352)
        {
            EXPECT_FALSE (sampler.voices[1].active); // 353 samples of fade
        }
    }

    EXPECT_TRUE (sampler.voices[0].active);
    EXPECT_FALSE (sampler.voices[1].active);
    EXPECT_FALSE (sampler.voices[2].active);
    EXPECT_EQ (sampler.voices[1].sample, nullptr);
}

TEST_F (DalkoSamplerStop, FadeMultipliesInDoubleAndRoundsOnce)
{
    // The fade level is a double: the voice's sample is scaled by it in double
    // and rounded to float once, not by a level first rounded to float.
    const float value = 0.7f;
    auto data = dcData (100000, value);
    Start seq;
    seq.origin = Origin::sequencer;
    trigger (sampler, data, seq);
    sampler.stopSequencerVoices (0.0f);

    // Computed and subtracted step by step in double. The comparison below is exact, and 1 - k *
    // step could round differently from a level lowered once per sample.
    const double step = 1.0 / std::max (0.008 * 44100.0, 1.0);
    double level = 1.0;
    int roundedTwiceDiffers = 0;

    for (int k = 0; level > 0.0; ++k)
    {
        const auto expected = (float) ((double) value * level);
        // Counts the samples where rounding the level first gives another float. If there were
        // none, the exact comparison would pass with either method and prove nothing.
        roundedTwiceDiffers += expected != value * (float) level ? 1 : 0;
        ASSERT_EQ (sampler.renderNextSample().first, expected) << "sample " << k;
        level -= step;
    }

    EXPECT_FALSE (sampler.voices[0].active);
    EXPECT_GT (roundedTwiceDiffers, 0) << "the case must tell the two roundings apart";
}

TEST_F (DalkoSamplerStop, RepeatedStopRestartsTheFade)
{
    auto data = dcData (100000);
    Start seq;
    seq.origin = Origin::sequencer;
    trigger (sampler, data, seq);
    sampler.stopSequencerVoices (0.0f);

    // After 200 samples the level is down to about 0.43. The second stop puts it back to 1, so the
    // voice needs all 353 samples again and not the 153 that were left.
    for (int k = 0; k < 200; ++k)
        sampler.renderNextSample();

    sampler.stopSequencerVoices (0.0f);
    EXPECT_DOUBLE_EQ (sampler.voices[0].fadeLevel, 1.0);
    EXPECT_EQ ((int) renderUntilFree (sampler).size(), 353);
}

TEST_F (DalkoSamplerStop, StopAllAndPrepareFreeEveryVoiceAtOnce)
{
    auto data = dcData (100000);

    for (bool viaPrepare : { false, true })
    {
        for (int i = 0; i < 16; ++i)
        {
            Start a;
            a.grain = (i % 2) == 1;
            trigger (sampler, data, a);
        }

        if (viaPrepare)
            sampler.prepareToPlay (48000.0, 256);
        else
            sampler.stopAllVoices();

        for (const auto& v : sampler.voices)
        {
            EXPECT_FALSE (v.active);
            EXPECT_FALSE (v.fading);
            EXPECT_EQ (v.sample, nullptr);
        }
    }

    // Only the local pointer may still hold the data after 32 triggers; a higher count would mean
    // that a stopped voice kept its reference.
    EXPECT_EQ (data->getReferenceCount(), 1);
}

//==============================================================================
using DalkoSamplerChannels = Prepared;

TEST_F (DalkoSamplerChannels, MonoPlaysBothSidesAndExtraChannelsAreIgnored)
{
    struct Case { const char* name; int channels; float left, right; };
    const Case cases[] = {
        { "mono", 1, 0.25f, 0.25f },
        { "stereo", 2, 0.25f, -0.5f },
        { "three channels", 3, 0.25f, -0.5f },
    };

    for (const auto& c : cases)
    {
        // The third channel's 0.9 stands out from the other two, so mixing any of it into either
        // side would break the tolerances.
        auto data = makeData (makeSource (c.channels, 5000, 44100.0,
                                          [] (int ch, int) { return ch == 0 ? 0.25f : (ch == 1 ? -0.5f : 0.9f); }),
                              { 0 });

        for (bool grain : { false, true })
        {
            SCOPED_TRACE (testing::Message() << c.name << (grain ? ", grain" : ", plain"));
            // Only 3000 of 5000 samples are rendered per pass, so the previous voice would
            // otherwise still be heard.
            sampler.stopAllVoices();
            Start a;
            a.grain = grain;
            trigger (sampler, data, a);

            for (int k = 0; k < 3000; ++k)
            {
                const auto out = sampler.renderNextSample();
                ASSERT_NEAR (out.first, c.left, 2e-6) << "sample " << k;
                // The error of the grain windows scales with the signal, and the right side is
                // twice as loud as the left, hence twice the tolerance.
                ASSERT_NEAR (out.second, c.right, 4e-6) << "sample " << k;
            }
        }
    }
}

//==============================================================================
TEST (DalkoSamplerRealtime, TriggeringAndRenderingAllocateNothing)
{
    // Preparing the sampler and building the data may allocate, so both are done before counting
    // starts.
    DalkoSampler sampler;
    sampler.prepareToPlay (48000.0, 512);

    auto data = makeData (makeSource (2, 96000, 48000.0, [] (int c, int i) { return std::sin (0.01f * i + c); }),
                          { 0, 6000, 12000, 18000, 24000, 30000, 36000, 42000,
                            48000, 54000, 60000, 66000, 72000, 78000, 84000, 90000 });

    size_t allocations = 0;
    {
        dalko::test::ScopedAllocationCounter counter;

        for (bool grain : { false, true })
        {
            for (int round = 0; round < 3; ++round)
            {
                // Sixteen busy voices, then sixteen more that steal them.
                for (int i = 0; i < 16; ++i)
                    sampler.triggerSlice (data, i, 1.0f, 0.75, grain, 3.0, (i % 3) == 0, 2.0, 20.0, i,
                                          (i % 2) == 0 ? Origin::sequencer : Origin::midi, 0.0);

                // Short enough to leave the voices busy: 6000 file samples last about 6700 output
                // samples plain and 8000 with grain. The triggers of the next round therefore have
                // to steal.
                for (int n = 0; n < 4000; ++n)
                    sampler.renderNextSample();
            }

            sampler.stopSequencerVoices (0.0f);
            // Longer than the fade of 384 samples at 48 kHz, so the counted stretch includes
            // sequencer voices ending and letting go of their sample.
            for (int n = 0; n < 1000; ++n)
                sampler.renderNextSample();
        }

        // Read while the counter is still in scope. The check itself comes after it, so that the
        // test framework's own allocations are not counted.
        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0u);
}
