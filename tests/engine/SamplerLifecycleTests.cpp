/*
 * Drives the sampler's preparation and the audition playback by hand, setting the fields that the
 * audio callback would set and then pulling one output sample at a time. prepareToPlay() has to
 * come before an audition, because the fade length and the playback increment depend on the host
 * rate. An audition runs on auditionPos and auditionIncrement until renderAuditionSample() itself
 * clears auditionPlaying, and the tests use that flag as the end signal.
 */
#include <gtest/gtest.h>
#include "PluginProcessor.h"
#include "support/SampleDataFixtures.h"

#include <cmath>

using dalko::test::makeData;
using dalko::test::makeSource;

TEST (SamplerLifecycle, PrepareSizesGrainsAndWindowForTheHostRate)
{
    struct Case { double rate; int grain, hop; };
    // The expected grains fit 30 ms of the host rate, made even and never below 256: 44100 * 0.03
    // = 1323 becomes 1322, and 8000 * 0.03 = 240 becomes 256. The hop is half a grain. One
    // processor runs through all cases, so buffers must shrink as well as grow.
    const Case cases[] = { { 44100.0, 1322, 661 }, { 48000.0, 1440, 720 }, { 96000.0, 2880, 1440 },
                           { 8000.0, 256, 128 }, { 0.0, 256, 128 } };

    DalkoAudioProcessor p;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz");
        // Any value other than -1 works here: it shows that prepareToPlay() resets the field.
        p.lastBlockPattern = 3;
        p.prepareToPlay (c.rate, 512);

        const auto& s = p.sampler;
        EXPECT_EQ (p.currentSampleRate, c.rate);
        // The processor keeps the rate as given, even 0, while the sampler raises it to at least
        // 1, so dividing by hostSampleRate stays finite.
        EXPECT_EQ (s.hostSampleRate, std::max (c.rate, 1.0));
        EXPECT_EQ (p.lastBlockPattern, -1);
        EXPECT_EQ (s.grainSize, c.grain);
        EXPECT_EQ (s.hopSize, c.hop);
        ASSERT_EQ ((int) s.grainWindow.size(), c.grain);

        // Symmetric, and two copies half a grain apart sum to one.
        for (int i = 0; i < c.hop; ++i)
        {
            ASSERT_NEAR (s.grainWindow[(size_t) i], s.grainWindow[(size_t) (c.grain - 1 - i)], 1e-6f);
            ASSERT_NEAR (s.grainWindow[(size_t) i] + s.grainWindow[(size_t) (i + c.hop)], 1.0f, 1e-6f);
        }
        EXPECT_GT (s.grainWindow[0], 0.0f);

        for (const auto& v : s.voices)
        {
            EXPECT_EQ (v.ringSize, c.grain);
            EXPECT_EQ ((int) v.ringLeft.size(), c.grain);
            EXPECT_EQ ((int) v.ringRight.size(), c.grain);
        }
    }
}

TEST (SamplerLifecycle, GrainTriggerBeforePrepareStaysSilent)
{
    DalkoSampler sampler;
    auto data = makeData (makeSource (1, 1000, 44100.0, [] (int, int) { return 0.5f; }), { 0 });
    // Nothing has prepared this sampler, so the trigger must leave the voice inactive, and
    // rendering must give exact silence.
    sampler.triggerSlice (data, 0, 1.0f, 1.0, true, 0.0, false, 0.0, 0.0, 0, SliceVoice::Origin::midi, 0.0);

    EXPECT_FALSE (sampler.voices[0].active);
    EXPECT_EQ (sampler.renderNextSample(), std::make_pair (0.0f, 0.0f));
}

TEST (SamplerLifecycle, AuditionPlaysTheWholeFileAtItsOwnSpeed)
{
    DalkoAudioProcessor p;
    p.prepareToPlay (44100.0, 512);

    // A 48 kHz ramp of 4800 samples (0.1 s).
    const int n = 4800;
    // The right channel is the left one negated, so mixing the channels or reading one twice would
    // show.
    auto data = makeData (makeSource (2, n, 48000.0, [] (int c, int i) { return (c == 0 ? 1.0f : -1.0f) * (float) i / n; }),
                          { 0, 2400 });
    p.sampler.auditionSample = data;

    // As the audio callback starts it.
    p.auditionIncrement = 48000.0 / p.sampler.hostSampleRate;
    p.auditionPos = 0.0;
    p.auditionPlaying = true;
    EXPECT_NEAR (p.auditionIncrement, 1.0884, 1e-4);

    // The fade lasts 3 ms at the host rate but is measured in file positions, so it does not scale
    // with the file's 48 kHz.
    const auto ramp = 44100.0 * 0.003; // 132.3 file positions
    int produced = 0;

    while (p.auditionPlaying && produced < 10000)
    {
        // Read before rendering, because the call moves the position on.
        const auto pos = p.auditionPos;
        const auto out = p.renderAuditionSample();

        // The call that finds the end clears the flag, and its output is not counted as a produced
        // sample.
        if (! p.auditionPlaying)
            break;

        ++produced;
        // Position 66.15 is halfway up the fade-in, so the gain is 0.5; the same distance before n
        // gives 0.5 on the way out.
        const auto gain = pos < ramp ? pos / ramp : (ramp > n - pos ? (n - pos) / ramp : 1.0);
        const auto value = std::min (pos, (double) n - 1) / n; // the ramp, held past the last sample
        ASSERT_NEAR (out.first, value * gain, 1e-5) << "at " << pos;
        ASSERT_NEAR (out.second, -out.first, 1e-7);
    }

    // Every position below n sounds once: ceil (4800 / 1.0884) output samples.
    EXPECT_EQ (produced, (int) std::ceil (n / p.auditionIncrement));
    EXPECT_FALSE (p.auditionPlaying);
    EXPECT_EQ (p.renderAuditionSample(), std::make_pair (0.0f, 0.0f));
}

TEST (SamplerLifecycle, AuditionRampMultipliesInDoubleAndRoundsOnce)
{
    DalkoAudioProcessor p;
    p.prepareToPlay (44100.0, 512);

    // A constant reads back exactly, so each output is the ramp's double gain
    // times the sample, rounded to float once.
    const float value = 0.7f;
    const int n = 1000;
    p.sampler.auditionSample = makeData (makeSource (1, n, 44100.0, [value] (int, int) { return value; }), { 0 });
    p.auditionIncrement = 1.0;
    p.auditionPos = 0.0;
    p.auditionPlaying = true;

    const auto ramp = 44100.0 * 0.003;
    int roundedTwiceDiffers = 0;

    for (int i = 0; i < n; ++i)
    {
        const double pos = i;
        const auto gain = pos < ramp ? pos / ramp : (ramp > n - pos ? (n - pos) / ramp : 1.0);
        const auto expected = (float) ((double) value * gain);
        // Counts the samples where rounding the gain to float first would give another result. If
        // there were none, the exact comparisons below would prove nothing about the order of
        // rounding.
        roundedTwiceDiffers += expected != value * (float) gain ? 1 : 0;

        const auto out = p.renderAuditionSample();
        ASSERT_EQ (out.first, expected) << "at " << i;
        ASSERT_EQ (out.second, expected) << "at " << i;
    }

    EXPECT_GT (roundedTwiceDiffers, 0) << "the case must tell the two roundings apart";
}

TEST (SamplerLifecycle, AuditionWithoutSampleEndsAtOnce)
{
    DalkoAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    // No auditionSample is set, so the first call has to end the audition.
    p.auditionPlaying = true;

    EXPECT_EQ (p.renderAuditionSample(), std::make_pair (0.0f, 0.0f));
    EXPECT_FALSE (p.auditionPlaying);
}
