#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/OfflineHost.h"
#include "support/TestLoops.h"

using namespace dalko::test;

namespace
{
    /** One beat is this many samples at the session tempo: beats per sample is
        then a power of two, so step positions fall on exact samples. */
    constexpr int beat = 16384;
    constexpr int stepLength = beat / 4; // sixteen steps in a one-bar loop

    double exactTempo (double sampleRate) { return 60.0 * sampleRate / beat; }

    /** A processor in an offline host, with a click loop of sixteen slices on
        every pattern; the clicks of pattern p are clickValue (k, 16 * p). */
    struct Session
    {
        explicit Session (double rate = 48000.0, int channels = 2, int loopChannels = 1)
            : sampleRate (rate), host (p, rate, channels)
        {
            for (int s = 0; s < DalkoAudioProcessor::numScenes; ++s)
                installScene (p, s, makeClickLoop (16, stepLength, rate, 1, exactTempo (rate), 16 * s, loopChannels),
                              sliceOrder (16));

            host.playHead.bpm = exactTempo (rate);
            setParameter (p, "seqOn", 1.0f);
        }

        void gateMode() { setParameter (p, "playMode", 1.0f); }

        double sampleRate;
        DalkoAudioProcessor p;
        OfflineHost host;
    };

    Click click (int sample, int pattern, int slice, float gain = 1.0f)
    {
        return { sample, clickValue (slice, 16 * pattern) * gain };
    }

    /** The ramp loop of a pattern as sixteen slices of stepLength. */
    DalkoSampleData::Ptr rampLoop (double rate)
    {
        juce::Array<int> starts;
        for (int k = 0; k < 16; ++k)
            starts.add (k * stepLength);
        return makeRampLoop (starts, 16 * stepLength, rate, 1, exactTempo (rate));
    }

    float rampAt (int position) { return (float) (position + 1) / (16.0f * stepLength); }

    void expectClicksNear (const std::vector<Click>& actual, const std::vector<Click>& expected, int tolerance)
    {
        ASSERT_EQ (actual.size(), expected.size()) << ::testing::PrintToString (actual);
        for (size_t i = 0; i < actual.size(); ++i)
        {
            EXPECT_NEAR (actual[i].sample, expected[i].sample, tolerance) << "click " << i;
            EXPECT_NEAR (actual[i].value, expected[i].value, 1e-5f) << "click " << i;
        }
    }
}

TEST (AudioCallback, TransportFallsBackTo120BpmStoppedAtBeatZero)
{
    // At 120 BPM and 48 kHz a step of a quarter beat lasts 6000 samples.
    struct Case { const char* name; bool playHead, position, bpm; double tempo; bool playing, play; bool sounds; };
    const Case cases[] = {
        { "no play head", false, false, false, 0.0, false, false, false },
        { "no play head, PLAY runs free", false, false, false, 0.0, false, true, true },
        { "play head without a position", true, false, false, 0.0, false, false, false },
        { "playing host without a tempo", true, true, false, 0.0, true, false, true },
        { "playing host with tempo 0", true, true, true, 0.0, true, false, true },
        { "playing host with a negative tempo", true, true, true, -90.0, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Session s;
        setParameter (s.p, "hostSync", 0.0f);
        s.host.playHead.hasPosition = c.position;
        s.host.playHead.hasBpm = c.bpm;
        s.host.playHead.bpm = c.tempo;
        s.host.playHead.playing = c.playing;
        s.host.beforeBlock = [&] (juce::int64 start, int) { s.host.playHead.ppq = (double) start * 2.0 / 48000.0; };
        s.p.freeRunRequest = c.play;
        s.p.hostBpm = 0.0;
        if (! c.playHead)
            s.p.setPlayHead (nullptr);

        const auto out = s.host.render (15000, { 512 });
        EXPECT_DOUBLE_EQ (s.p.hostBpm.load(), 120.0);

        if (c.sounds)
            expectClicksNear (findClicks (out), { click (0, 0, 0), click (6000, 0, 1), click (12000, 0, 2) }, 1);
        else
            EXPECT_TRUE (findClicks (out).empty());
    }
}

// PLAY's free run steps at the host's tempo, never the loop's own, with
// HOST SYNC on or off and with SEQ on or off; HOST SYNC only plays the
// slices at the speed that tempo asks of them.
TEST (AudioCallback, FreeRunStepsAtTheHostTempoAndHostSyncOnlyStretchesTheSlices)
{
    struct Case { const char* name; bool hostSync, seqOn; double speed; };
    const Case cases[] = {
        { "HOST SYNC off", false, true, 1.0 },
        { "HOST SYNC on", true, true, 0.5 },
        { "HOST SYNC off, SEQ off", false, false, 1.0 },
        { "HOST SYNC on, SEQ off", true, false, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Session s;
        installScene (s.p, 0, rampLoop (48000.0), sliceOrder (16));
        s.p.scenes[0].pitchPreserve = false;
        setParameter (s.p, "hostSync", c.hostSync ? 1.0f : 0.0f);
        setParameter (s.p, "seqOn", c.seqOn ? 1.0f : 0.0f);

        // The host, stopped, at half the loop's own tempo: a step lasts two.
        s.host.playHead.bpm = exactTempo (48000.0) / 2.0;
        s.p.freeRunRequest = true;
        const auto out = s.host.render (3 * 2 * stepLength, { 512 });

        for (int step = 0; step < 3; ++step)
            for (const int into : { 200, 1000, 3000 })
            {
                const int at = step * 2 * stepLength + into;
                const double position = step * stepLength + into * c.speed;
                EXPECT_NEAR (out.getSample (0, at), (float) ((position + 1.0) / (16.0 * stepLength)), 1e-4f)
                    << "step " << step << ", " << into << " samples in";
            }
    }
}

TEST (AudioCallback, PatternWithoutSampleIsSilentAndPausesVoices)
{
    Session s;
    s.p.scenes[3].sample = nullptr;
    s.p.scenes[0].sample = rampLoop (48000.0);
    s.p.setPlayHead (nullptr);
    setParameter (s.p, "hostSync", 0.0f);

    // A slice note on pattern 1, then two blocks on pattern 4 (no sample) with
    // a slice note of its own, then back.
    std::vector<TimedMidi> midi { noteOn (0, 48, 127), noteOn (1100, 49, 127) };
    s.host.beforeBlock = [&] (juce::int64 start, int) { s.p.activePattern = (start >= 1024 && start < 2048) ? 3 : 0; };
    const auto out = s.host.render (3072, { 512 }, midi);

    EXPECT_NEAR (out.getSample (0, 1023), rampAt (1023), 1e-6f);
    for (int i = 1024; i < 2048; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;
    EXPECT_NEAR (out.getSample (0, 2048), rampAt (1024), 1e-6f) << "the voice resumes where it paused";
    EXPECT_NEAR (out.getSample (0, 3071), rampAt (2047), 1e-6f) << "the ignored slice note started nothing";
    EXPECT_EQ (s.p.lastTriggeredSlice.load(), 0);
}

TEST (AudioCallback, StopKeyFollowsNoteOnAndOffIncludingVelocityZero)
{
    Session s;
    s.host.render (512, { 512 }, { noteOn (10, 35) });
    EXPECT_TRUE (s.p.stopKeyHeld.load());
    s.host.render (512, { 512 }, { noteOn (10, 35, 0) });
    EXPECT_FALSE (s.p.stopKeyHeld.load());
    s.host.render (512, { 512 }, { noteOn (10, 35, 1, 16) });
    EXPECT_TRUE (s.p.stopKeyHeld.load()) << "any MIDI channel";
    s.host.render (512, { 512 }, { noteOff (10, 35, 16) });
    EXPECT_FALSE (s.p.stopKeyHeld.load());

    // Notes below 35 do nothing; pattern notes select on any channel.
    s.host.render (512, { 512 }, { noteOn (0, 34), noteOn (5, 47, 100, 9) });
    EXPECT_EQ (s.p.activePattern.load(), 11);
    EXPECT_FALSE (s.p.stopKeyHeld.load());
}

TEST (AudioCallback, LatchPatternNoteHandsOverAtTheNextBlock)
{
    // Pattern 2 plays a ramp, so the handed-over step shows where in its slice it starts.
    for (const int blockSize : { 1000, 1500, 700, 1 })
    {
        SCOPED_TRACE (blockSize);
        Session s;
        installScene (s.p, 1, rampLoop (48000.0), sliceOrder (16));
        s.host.playHead.playing = true;

        const int note = 2300;
        const int handover = (note / blockSize + 1) * blockSize; // next block start
        const auto out = s.host.render (4000, { blockSize }, { noteOn (note, 37) });

        EXPECT_EQ (s.p.activePattern.load(), 1);
        EXPECT_EQ (out.getSample (0, 0), clickValue (0)) << "pattern 1 plays until the handover";
        for (int i = 1; i < handover; ++i)
            ASSERT_EQ (out.getSample (0, i), 0.0f) << i;
        for (int i = handover; i < 4000; i += 97)
            ASSERT_NEAR (out.getSample (0, i), rampAt (i), 1e-6f) << "in phase at sample " << i;
    }
}

TEST (AudioCallback, NoHandoverWithoutAPatternChange)
{
    struct Case { const char* name; bool reprepare; };
    for (const auto& c : { Case { "two blocks on the same pattern", false }, Case { "first block after prepareToPlay", true } })
    {
        SCOPED_TRACE (c.name);
        Session s;
        installScene (s.p, 1, rampLoop (48000.0), sliceOrder (16));
        s.p.activePattern = 1;
        s.host.render (512, { 512 }); // stopped: nothing plays, the block's pattern is noted

        if (c.reprepare)
        {
            s.p.activePattern = 0;
            s.host.render (512, { 512 });
            s.p.activePattern = 1;
            s.p.prepareToPlay (48000.0, 4096);
        }

        s.host.playHead.playing = true;
        s.host.playHead.ppq = 0.125; // half-way through the first step
        const auto out = s.host.render (2 * stepLength, { 512 });
        const int nextStep = stepLength / 2;
        for (int i = 0; i < nextStep; ++i)
            ASSERT_EQ (out.getSample (0, i), 0.0f) << i;
        EXPECT_NEAR (out.getSample (0, nextStep), rampAt (stepLength), 1e-6f);
    }
}

TEST (AudioCallback, GateWithSeqOffOnlySelectsPatterns)
{
    Session s;
    s.gateMode();
    setParameter (s.p, "seqOn", 0.0f);
    s.host.playHead.playing = true;

    const auto out = s.host.render (3 * stepLength, { 512 }, { noteOn (100, 40) });
    EXPECT_EQ (s.p.activePattern.load(), 4);
    EXPECT_FALSE (s.p.gateHeld);
    EXPECT_TRUE (findClicks (out).empty());

    // Only free run sequences.
    s.p.freeRunRequest = true;
    const auto freeRun = s.host.render (stepLength + 1, { 512 });
    EXPECT_EQ (findClicks (freeRun), (std::vector<Click> { click (0, 4, 0), click (stepLength, 4, 1) }));
}

TEST (AudioCallback, GateRunsThePatternFromItsNoteOnUntilItsNoteOff)
{
    // Note 40 at sample 100 starts pattern 5 at beat 0 there. Its release in
    // block 16 ([8192, 8704)) fires the steps before it and nothing after.
    struct Case { const char* name; TimedMidi release; std::vector<Click> expected; };
    const Case cases[] = {
        { "note-off after a step in its block", noteOff (8192 + 300, 40),
          { click (100, 4, 0), click (100 + stepLength, 4, 1), click (100 + 2 * stepLength, 4, 2) } },
        { "velocity-0 note-on before it", noteOn (8192 + 50, 40, 0),
          { click (100, 4, 0), click (100 + stepLength, 4, 1) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Session s;
        s.gateMode();
        s.host.playHead.playing = false; // the gate needs no transport

        const auto out = s.host.render (6 * stepLength, { 512 }, { noteOn (100, 40), c.release });
        EXPECT_EQ (findClicks (out), c.expected);
        EXPECT_FALSE (s.p.gateHeld);
        EXPECT_EQ (s.p.activePattern.load(), 4);
    }
}

TEST (AudioCallback, EveryMidiEventSplitsTheGateWindow)
{
    // With CHANCE below 1 a window's occurrences draw in step order, so a block
    // spanning the loop's end draws for the next loop's first step before this
    // loop's last one, unless an event between them splits the window. A
    // controller splits it; so must every shorter message. At twice the
    // session tempo a step lasts 2048 samples and blocks of 4000 span the
    // loop's end in half the loops.
    constexpr int total = 16 * 16 * stepLength / 2;

    auto renderWith = [] (const juce::MidiMessage* event)
    {
        Session s;
        s.gateMode();
        s.host.playHead.bpm *= 2.0;
        s.p.scenes[0].chance = 0.5f;
        s.p.chanceRng.setSeed (1234);

        std::vector<TimedMidi> midi { noteOn (0, 36) };
        for (juce::int64 at = 500; event != nullptr && at < total; at += 1000)
            midi.push_back ({ at, *event });

        return findClicks (s.host.render (total, { 4000 }, midi));
    };

    const auto controller = juce::MidiMessage::controllerEvent (1, 7, 100);
    const auto split = renderWith (&controller);
    ASSERT_NE (split, renderWith (nullptr)) << "the fixture must show whether the window was split";

    struct Case { const char* name; juce::MidiMessage event; };
    const Case cases[] = {
        { "program change", juce::MidiMessage::programChange (1, 5) },
        { "channel pressure", juce::MidiMessage::channelPressureChange (1, 64) },
        { "clock", juce::MidiMessage::midiClock() },
        { "start", juce::MidiMessage::midiStart() },
        { "stop", juce::MidiMessage::midiStop() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (renderWith (&c.event), split);
    }
}

TEST (AudioCallback, GateReleaseFadesTheSequencedVoices)
{
    Session s;
    s.gateMode();
    installScene (s.p, 4, rampLoop (48000.0), sliceOrder (16));

    const auto out = s.host.render (4000, { 512 }, { noteOn (0, 40), noteOff (2000, 40) });
    EXPECT_NEAR (out.getSample (0, 1535), rampAt (1535), 1e-6f);
    // The fade starts with the release's block (at 1536) and lasts 8 ms.
    EXPECT_LT (std::abs (out.getSample (0, 1536 + 200)), rampAt (1736));
    for (int i = 1536 + 400; i < 4000; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;
}

TEST (AudioCallback, HeldStopKeySilencesTheSequencerButNotSliceNotesOrFreeRun)
{
    for (const bool play : { false, true })
    {
        SCOPED_TRACE (play ? "PLAY on" : "PLAY off");
        Session s;
        s.host.playHead.playing = true;
        s.host.playHead.ppq = 0.3;
        s.p.freeRunRequest = play;

        const auto out = s.host.render (2 * stepLength, { 512 }, { noteOn (0, 35), noteOn (1000, 49, 127) });
        std::vector<Click> expected { click (1000, 0, 1) };
        if (play)
            expected = { click (0, 0, 0), click (1000, 0, 1), click (stepLength, 0, 1) };
        EXPECT_EQ (findClicks (out), expected);
        EXPECT_EQ (s.p.freeRunRunning.load(), play);
    }
}

TEST (AudioCallback, FreeRunHandsOverToTheHostAtItsNextLoopBoundary)
{
    // Free run from sample 0; the host starts at beat 2.5 of the one-bar loop
    // at sample 10000, so its beat 4.0 falls at sample 34576.
    constexpr int hostStart = 10000;
    constexpr int boundary = hostStart + 3 * beat / 2;

    for (const int blockSize : { 500, 64, 37, 1024 })
    {
        SCOPED_TRACE (blockSize);
        Session s;
        s.p.freeRunRequest = true;
        bool runningBeforeBoundary = true;
        s.host.beforeBlock = [&] (juce::int64 start, int)
        {
            s.host.playHead.playing = start >= hostStart;
            s.host.playHead.ppq = 2.5 + (double) (start - hostStart) / beat;
            if (start > hostStart && start + blockSize <= boundary)
                runningBeforeBoundary = runningBeforeBoundary && s.p.freeRunRunning.load();
        };

        const auto out = s.host.render (boundary + 2 * stepLength + 1, { blockSize });

        std::vector<Click> expected;
        for (int k = 0; k * stepLength < boundary; ++k)
            expected.push_back (click (k * stepLength, 0, k));
        for (int k = 0; k < 3; ++k)
            expected.push_back (click (boundary + k * stepLength, 0, k));

        EXPECT_EQ (findClicks (out), expected);
        EXPECT_TRUE (runningBeforeBoundary);
        EXPECT_FALSE (s.p.freeRunRunning.load());
        EXPECT_TRUE (s.p.freeRunRequest.load()) << "left set, so free run restarts when the host stops";
    }
}

TEST (AudioCallback, OutputGainAndChannelLayout)
{
    struct Case { const char* name; int channels; float gainDb; float left, right; };
    const Case cases[] = {
        { "stereo at 0 dB", 2, 0.0f, 1.0f, -0.5f },
        { "stereo at +24 dB", 2, 24.0f, 15.848932f, -0.5f * 15.848932f },
        { "stereo at -24 dB", 2, -24.0f, 0.0630957f, -0.5f * 0.0630957f },
        { "mono carries the left signal", 1, 0.0f, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Session s (48000.0, c.channels, 2);
        setParameter (s.p, "gain", c.gainDb);
        const auto out = s.host.render (1024, { 256 }, { noteOn (300, 50, 127) });

        EXPECT_EQ (out.getNumChannels(), c.channels);
        EXPECT_EQ (findClicks (out).size(), 1u);
        EXPECT_NEAR (out.getSample (0, 300), clickValue (2) * c.left, 1e-6f);
        if (c.channels > 1)
        {
            EXPECT_NEAR (out.getSample (1, 300), clickValue (2) * c.right, 1e-6f);
        }
    }
}

TEST (AudioCallback, OutputDoesNotDependOnBlockSize)
{
    // Free run, slice notes, the host taking over, GATE-free LATCH sequencing of
    // a shuffled pattern in grain mode at a host-synced rate: everything whose
    // timing is tied to samples rather than to block starts.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto renderSession = [rate] (const std::vector<int>& blocks)
        {
            Session s (rate, 2, 2);
            for (auto& scene : s.p.scenes)
            {
                scene.sample = rampLoop (rate);
                scene.steps = { 3, 0, -1, 7, 20, 2, 2, 11 };
                scene.pitchPreserve = true;
                scene.pitch = 3.0f;
                scene.attack = 2.0f;
                scene.release = 15.0f;
                scene.sample->bpm = exactTempo (rate) * 0.8;
            }
            s.p.scenes[0].reverse = true;
            s.p.freeRunRequest = true;
            s.host.beforeBlock = [&] (juce::int64 start, int)
            {
                s.host.playHead.playing = start >= 30011;
                s.host.playHead.ppq = 1.25 + (double) (start - 30011) / beat;
            };

            const std::vector<TimedMidi> midi { noteOn (777, 52, 90), noteOn (20000, 60, 30), noteOn (41111, 49, 127),
                                                noteOff (41200, 49), noteOn (70001, 55, 64) };
            return s.host.render (90000, blocks, midi);
        };

        const auto reference = renderSession ({ 1024 });
        ASSERT_GT (reference.getMagnitude (0, 0, reference.getNumSamples()), 0.01f);

        for (const auto& blocks : { std::vector<int> { 64 }, std::vector<int> { 1 }, std::vector<int> { 37, 4096, 511 } })
        {
            const auto other = renderSession (blocks);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < reference.getNumSamples(); ++i)
                    ASSERT_NEAR (other.getSample (ch, i), reference.getSample (ch, i), 1e-6f)
                        << "blocks of " << blocks.front() << ", channel " << ch << ", sample " << i;
        }
    }
}

TEST (AudioCallback, TenSecondsOfBusySequencingAllocateNothing)
{
    constexpr double rate = 48000.0;
    Session s (rate, 2, 2);
    for (auto& scene : s.p.scenes)
    {
        // Every step plays the long first slice, so all sixteen voices sound.
        scene.steps.clearQuick();
        scene.steps.insertMultiple (0, 0, 32);
        scene.sample->sliceStarts = { 0, 15 * stepLength };
        scene.pitchPreserve = true;
        scene.chance = 0.8f;
    }
    s.p.sampler.auditionSample = s.p.scenes[0].sample;
    s.host.playHead.playing = true;

    std::vector<TimedMidi> midi;
    for (int i = 0; i < 200; ++i)
    {
        const juce::int64 at = (juce::int64) i * 2400 + 13;
        midi.push_back (noteOn (at, 48 + i % 2, 100));
        if (i % 10 == 0)
            midi.push_back (noteOn (at + 5, 36 + (i / 10) % 12));
        if (i % 50 == 25)
        {
            midi.push_back (noteOn (at + 7, 35));
            midi.push_back (noteOff (at + 900, 35));
        }
    }

    const int total = (int) (10 * rate);
    juce::AudioBuffer<float> out (2, total);
    const std::vector<int> blocks { 512, 511, 1, 4096 };
    // CHANCE draws are random, so count the busiest moment, not the last one.
    int mostSounding = 0;
    s.host.beforeBlock = [&] (juce::int64 start, int)
    {
        s.p.freeRunRequest = start > total / 2;
        s.p.auditionRequest = start % 48000 < 512;

        int sounding = 0;
        for (const auto& voice : s.p.sampler.voices)
            sounding += voice.active ? 1 : 0;
        mostSounding = std::max (mostSounding, sounding);
    };

    size_t allocations = 0;
    {
        ScopedAllocationCounter counter;
        s.host.render (out, blocks, midi);
        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (out.getMagnitude (0, 0, total), 0.1f);
    EXPECT_EQ (mostSounding, 16);
}
