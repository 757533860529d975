// The sequencer in time with hosts that report their transport only in part:
// every step fires once, at the sample where it fires with a host that
// reports exact positions every block.
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/OfflineHost.h"
#include "support/TestLoops.h"

using namespace dalko::test;

namespace
{
    // Exact in single precision, as LV2 carries it; one beat is a whole number
    // of samples at both rates (26460 and 28800).
    constexpr double tempo = 100.0;

    enum class Mode { latch, gate, freeRun };

    const char* toString (Mode m) { return m == Mode::latch ? "LATCH" : m == Mode::gate ? "GATE" : "free run"; }

    juce::int64 samplesPerBeat (double rate) { return (juce::int64) std::llround (rate * 60.0 / tempo); }

    constexpr juce::int64 hostStart = 10240;
    constexpr juce::int64 relocation = 143360;
    constexpr juce::int64 gateOn = 15000;

    /** Free run hands over at the host's next loop boundary, so there the
        host starts in the middle of bar 1; the relocation jumps back to bar 2. */
    std::vector<TransportChange> timelineFor (TransportReporting reporting, double rate, Mode mode)
    {
        const auto beat = samplesPerBeat (rate);
        return startAndRelocate (reporting, hostStart, mode == Mode::freeRun ? beat * 5 / 2 : 0, relocation, 4 * beat);
    }

    struct Run
    {
        std::vector<Click> clicks;
        size_t allocations = 0;
    };

    /** One session of pattern 1 (sixteen click slices over one bar, played at
        rate 1 so each step is one sample) under the given host. */
    Run render (TransportReporting reporting, const std::vector<TransportChange>& timeline, double rate, int block, Mode mode)
    {
        DalkoAudioProcessor p;
        OfflineHost host (p, rate, 1);
        installScene (p, 0, makeClickLoop (16, 4096, rate, 1, tempo), sliceOrder (16));
        setParameter (p, "seqOn", 1.0f);
        setParameter (p, "hostSync", 0.0f);
        setParameter (p, "playMode", mode == Mode::gate ? 1.0f : 0.0f);
        p.freeRunRequest = mode == Mode::freeRun;

        host.playHead.bpm = tempo;
        host.playHead.reportLike (reporting);
        followTimeline (host, timeline);

        std::vector<TimedMidi> midi;
        if (mode == Mode::gate)
            midi.push_back (noteOn (gateOn, 36));

        // Two bars after the relocation, ending between two steps.
        juce::AudioBuffer<float> out (1, (int) (relocation + 8 * samplesPerBeat (rate) + samplesPerBeat (rate) / 8));
        const std::vector<int> blocks { block };
        Run run;
        {
            ScopedAllocationCounter counter;
            host.render (out, blocks, midi);
            run.allocations = counter.count();
        }
        run.clicks = findClicks (out);
        return run;
    }

    class TransportTiming : public ::testing::TestWithParam<TransportReporting> {};
}

TEST_P (TransportTiming, EveryStepFiresOnceWhereAnExactHostFiresIt)
{
    const auto reporting = GetParam();

    for (const double rate : { 44100.0, 48000.0 })
        for (const int block : { 64, 512, 1024 })
            for (const auto mode : { Mode::latch, Mode::gate, Mode::freeRun })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (block) + ", " + toString (mode));
                const auto timeline = timelineFor (reporting, rate, mode);

                const auto ideal = render (TransportReporting::exact, timeline, rate, block, mode);
                ASSERT_GT (ideal.clicks.size(), 40u);

                const auto run = render (reporting, timeline, rate, block, mode);
                EXPECT_EQ (run.allocations, 0u);
                ASSERT_EQ (run.clicks.size(), ideal.clicks.size()) << ::testing::PrintToString (run.clicks);
                for (size_t i = 0; i < run.clicks.size(); ++i)
                {
                    ASSERT_NEAR (run.clicks[i].sample, ideal.clicks[i].sample, 1) << "click " << i;
                    ASSERT_NEAR (run.clicks[i].value, ideal.clicks[i].value, 1e-6f)
                        << "click " << i << " at " << ideal.clicks[i].sample;
                }
            }
}

TEST (TransportTiming, AnExactHostsStepsOnBlockEdgesFireOnce)
{
    // The host's beat position and the plug-in's sum for the end of the last
    // block round differently; a step on the edge between them fired twice or
    // not at all. Here beats (or every other step) fall on block edges.
    struct Case { double rate, bpm; int block; };
    const Case cases[] = { { 48000.0, 120.0, 64 }, { 48000.0, 100.0, 64 }, { 44100.0, 120.0, 441 }, { 96000.0, 150.0, 128 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.bpm) + " BPM, blocks of " + juce::String (c.block));
        DalkoAudioProcessor p;
        OfflineHost host (p, c.rate, 1);
        installScene (p, 0, makeClickLoop (16, 4096, c.rate, 1, c.bpm), sliceOrder (16));
        setParameter (p, "seqOn", 1.0f);
        setParameter (p, "hostSync", 0.0f);
        host.playHead.bpm = c.bpm;
        host.playHead.reportLike (TransportReporting::exact);
        followTimeline (host, { { 0, true, 0 } });

        const double step = 15.0 * c.rate / c.bpm;
        const auto clicks = findClicks (host.render ((int) (40.5 * step), { c.block }));

        ASSERT_EQ (clicks.size(), 41u) << ::testing::PrintToString (clicks);
        for (int k = 0; k < 41; ++k)
        {
            EXPECT_NEAR (clicks[(size_t) k].sample, k * step, 1.0) << "step " << k;
            EXPECT_EQ (clicks[(size_t) k].value, clickValue (k % 16)) << "step " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Hosts, TransportTiming,
                          ::testing::Values (TransportReporting::ticks1920, TransportReporting::timeOnly,
                                             TransportReporting::tempoOnly, TransportReporting::onChange,
                                             TransportReporting::onChangeTimeOnly),
                          [] (const auto& info) { return std::string (toString (info.param)); });
