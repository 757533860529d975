#include <gtest/gtest.h>

#include "engine/HostTransport.h"

namespace
{
    using Position = juce::AudioPlayHead::PositionInfo;

    constexpr double rate = 48000.0;
    constexpr int n = 512;

    /** What a host reports for one block; nothing set means "not reported". */
    struct Report
    {
        bool present = true;
        double bpm = 100.0;
        bool playing = true;
        juce::Optional<double> ppq;
        juce::Optional<juce::int64> time;

        juce::Optional<Position> position() const
        {
            if (! present)
                return {};
            Position p;
            p.setBpm (bpm);
            p.setIsPlaying (playing);
            p.setPpqPosition (ppq);
            p.setTimeInSamples (time);
            return p;
        }
    };

    Report nothing() { Report r; r.present = false; return r; }
    Report beat (double ppq, bool playing = true) { Report r; r.ppq = ppq; r.playing = playing; return r; }
    Report atTime (juce::int64 t, double bpm = 100.0) { Report r; r.time = t; r.bpm = bpm; return r; }
    Report tempo (bool playing) { Report r; r.playing = playing; return r; }

    double blockBeats (double bpm) { return n * (bpm / 60.0 / rate); }

    /** Feeds the reports to a fresh tracker and checks each block's result. */
    struct Expected { double bpm; bool playing; double ppq; };

    void follow (const std::vector<Report>& reports, const std::vector<Expected>& expected)
    {
        ASSERT_EQ (reports.size(), expected.size());
        HostTransport transport;
        for (size_t i = 0; i < reports.size(); ++i)
        {
            SCOPED_TRACE ("block " + std::to_string (i));
            const auto block = transport.nextBlock (reports[i].position(), n, rate);
            EXPECT_EQ (block.bpm, expected[i].bpm);
            EXPECT_EQ (block.playing, expected[i].playing);
            EXPECT_EQ (block.ppq, expected[i].ppq);
            EXPECT_EQ (block.beatsPerSample, block.bpm / 60.0 / rate);
        }
    }
}

TEST (HostTransport, ReportedBeatPositionsAreTakenAsTheyAreUnlessTheyOnlyRoundThePreviousEnd)
{
    const double end = 2.0 + blockBeats (100.0);

    struct Case { const char* name; double next; double expected; };
    const Case cases[] = {
        { "exactly the previous end", end, end },
        { "the previous end up to rounding", end + 1e-12, end },
        { "a tick of 1/1920 beat early", end - 1.0 / 1920.0, end },
        { "a tick of 1/1920 beat late", end + 1.0 / 1920.0, end },
        { "a jump of 1/500 beat", end + 0.002, end + 0.002 },
        { "a loop back to beat 0", 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        follow ({ beat (2.0), beat (c.next) }, { { 100.0, true, 2.0 }, { 100.0, true, c.expected } });
    }

    // Only a playing transport continues: a start is taken as reported.
    follow ({ beat (2.0, false), beat (2.0 + 1.0 / 1920.0) }, { { 100.0, false, 2.0 }, { 100.0, true, 2.0 + 1.0 / 1920.0 } });
}

TEST (HostTransport, BlocksWithoutAReportGoOnFromTheLastOne)
{
    const double b = blockBeats (100.0);

    // Nothing ever reported: the fallbacks of a host without a transport.
    follow ({ nothing(), nothing() }, { { 120.0, false, 0.0 }, { 120.0, false, 0.0 } });

    // Playing: moves on by each block at the last tempo, until a report says otherwise.
    follow ({ beat (3.0), nothing(), nothing(), beat (0.0, false), nothing() },
            { { 100.0, true, 3.0 }, { 100.0, true, 3.0 + b }, { 100.0, true, 3.0 + b + b },
              { 100.0, false, 0.0 }, { 100.0, false, 0.0 } });

    // A relocation after a gap in the reports is a jump like any other.
    follow ({ beat (3.0), nothing(), beat (8.0) }, { { 100.0, true, 3.0 }, { 100.0, true, 3.0 + b }, { 100.0, true, 8.0 } });
}

TEST (HostTransport, AMissingBeatPositionIsDerivedFromTheTimeOrCountedFromTheStart)
{
    const double b100 = blockBeats (100.0), b150 = blockBeats (150.0);
    const double bps = 100.0 / 60.0 / rate;

    // From the time in samples and the tempo; where the time runs on without
    // a break the beats run on at each block's tempo, a jump in time is a jump.
    follow ({ atTime (48000), atTime (48000 + n), atTime (48000 + 2 * n, 150.0), nothing(), atTime (0) },
            { { 100.0, true, 48000 * bps }, { 100.0, true, 48000 * bps + b100 }, { 150.0, true, 48000 * bps + b100 + b100 },
              { 150.0, true, 48000 * bps + b100 + b100 + b150 }, { 100.0, true, 0.0 } });

    // Without a time: a running count from where the transport started.
    follow ({ tempo (false), tempo (true), tempo (true), tempo (false), tempo (true) },
            { { 100.0, false, 0.0 }, { 100.0, true, 0.0 }, { 100.0, true, b100 }, { 100.0, false, 0.0 }, { 100.0, true, 0.0 } });
}

TEST (HostTransport, ResetForgetsEveryEarlierBlock)
{
    HostTransport transport;
    transport.nextBlock (beat (5.0).position(), n, rate);
    transport.reset();

    const auto block = transport.nextBlock ({}, n, rate);
    EXPECT_EQ (block.bpm, 120.0);
    EXPECT_FALSE (block.playing);
    EXPECT_EQ (block.ppq, 0.0);

    transport.nextBlock (tempo (true).position(), n, rate);
    transport.reset();
    EXPECT_EQ (transport.nextBlock (tempo (true).position(), n, rate).ppq, 0.0) << "the count starts again";
}
