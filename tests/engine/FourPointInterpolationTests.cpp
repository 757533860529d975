/*
 * Checks the interpolating stereo reader in two ways: first against exact sample values and direct
 * catmullRom calls at chosen positions, then by comparing batched reads with single ones. Both
 * tests generate a source from a lambda of channel and frame, wrap it in a StereoSource and read a
 * left and a right float for a fractional position.
 */
#include <gtest/gtest.h>
#include "engine/FourPointInterpolation.h"
#include "support/SampleDataFixtures.h"

#include <vector>

using FourPointInterpolation::StereoSource;

TEST (FourPointInterpolation, HitsSamplesAndFollowsTheSplineBetweenThem)
{
    const float y[] = { 0.1f, -0.4f, 0.7f, 0.2f, -0.3f };
    auto source = dalko::test::makeSource (1, 5, 44100.0, [&y] (int, int i) { return y[i]; });
    const StereoSource src (*source);

    float l, r;
    for (int i = 0; i < 5; ++i)
    {
        // At a whole position the fraction is zero, so the result must equal the sample exactly.
        // The source is mono, so the right output repeats the left.
        src.read (i, l, r);
        EXPECT_EQ (l, y[i]);
        EXPECT_EQ (r, l);
    }

    // Between samples 1 and 2: the Catmull-Rom spline through samples 0 … 3.
    src.read (1.25, l, r);
    EXPECT_FLOAT_EQ (l, FourPointInterpolation::catmullRom (y[0], y[1], y[2], y[3], 0.25f));

    // At the file's ends the missing neighbours repeat the edge sample.
    src.read (0.5, l, r);
    EXPECT_FLOAT_EQ (l, FourPointInterpolation::catmullRom (y[0], y[0], y[1], y[2], 0.5f));
    src.read (3.5, l, r);
    EXPECT_FLOAT_EQ (l, FourPointInterpolation::catmullRom (y[2], y[3], y[4], y[4], 0.5f));
    // Position -0.5 lies between frames -1 and 0 at fraction 0.5. The four points are frames -2,
    // -1, 0 and 1, and the first two clamp to y[0].
    src.read (-0.5, l, r);
    EXPECT_FLOAT_EQ (l, FourPointInterpolation::catmullRom (y[0], y[0], y[0], y[1], 0.5f));
}

TEST (FourPointInterpolation, RunsGiveExactlyTheSingleReads)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto source = dalko::test::makeSource (channels, 300, 48000.0,
                                               [] (int c, int i) { return std::sin (0.37f * (float) i + (float) c); });
        const StereoSource src (*source);

        // Positions across the whole file and past both ends, in runs of every length.
        juce::Random random (7);
        for (int count = 1; count <= StereoSource::maxRun; ++count)
        {
            std::vector<double> x ((size_t) count);
            // For 300 frames this spans -2 up to just below 302, unsorted, so one run can mix
            // inner and clamped positions.
            for (auto& p : x)
                p = -2.0 + random.nextDouble() * 304.0;

            std::vector<float> runL ((size_t) count), runR ((size_t) count);
            src.readRun (x.data(), count, runL.data(), runR.data());

            for (int k = 0; k < count; ++k)
            {
                float l, r;
                src.read (x[(size_t) k], l, r);
                // Exact equality is intended: a batched path that rounds differently fails here.
                ASSERT_EQ (runL[(size_t) k], l) << "at " << x[(size_t) k];
                ASSERT_EQ (runR[(size_t) k], r) << "at " << x[(size_t) k];
            }
        }
    }
}
