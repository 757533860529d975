#include <gtest/gtest.h>
#include "engine/DalkoSampler.h"
#include "engine/SimdLanes.h"
#include "support/OfflineHost.h"
#include "support/SampleDataFixtures.h"
#include "support/TestLoops.h"

#include <cmath>
#include <cstring>
#include <vector>

// The audio callback renders the voices a chunk at a time and skips the
// render loop when nothing sounds. Both must give, bit for bit, what one
// sample of every voice and of the audition at a time gives.

using namespace dalko::test;

namespace
{
    std::uint32_t bitsOf (float v)
    {
        std::uint32_t b;
        std::memcpy (&b, &v, sizeof b);
        return b;
    }

    /** Stereo noise with a slow tone, 48 kHz; slices of 40 to 160 ms. */
    DalkoSampleData::Ptr noiseLoop (int channels, int length)
    {
        juce::Random random (99);
        std::vector<float> noise ((size_t) (channels * length));
        for (auto& v : noise)
            v = 0.8f * random.nextFloat() - 0.4f;

        auto data = makeData (makeSource (channels, length, 48000.0, [&] (int c, int i) {
            return noise[(size_t) (c * length + i)] + 0.3f * std::sin (0.002f * (float) i);
        }), {});

        for (int at = 0; at < length; at += 1920 + random.nextInt (5760))
        {
            data->sliceStarts.add (at);
            data->sliceScores.add (0.5f);
        }

        return data;
    }

    void triggerAtRandom (DalkoSampler& a, DalkoSampler& b, const DalkoSampleData::Ptr& data, juce::Random& r)
    {
        const int slice = r.nextInt (data->sliceStarts.size());
        const float gain = 0.2f + r.nextFloat();
        const double rates[] = { 0.5, 1.0, 1.37, 2.0 };
        const double rate = rates[r.nextInt (4)];
        const bool grain = r.nextBool();
        // Untransposed a third of the time: reads then run through consecutive samples.
        const double semitones = r.nextInt (3) == 0 ? 0.0 : 24.0 * r.nextDouble() - 12.0;
        const bool reverse = r.nextInt (3) == 0;
        const double attack = r.nextBool() ? 0.0 : 50.0 * r.nextDouble();
        const double release = 100.0 * r.nextDouble();
        const int delay = r.nextInt (3) == 0 ? r.nextInt (700) : 0;
        const auto origin = r.nextBool() ? SliceVoice::Origin::sequencer : SliceVoice::Origin::midi;
        const double offset = r.nextInt (4) == 0 ? 2000.0 * r.nextDouble() : 0.0;

        for (auto* s : { &a, &b })
            s->triggerSlice (data, slice, gain, rate, grain, semitones, reverse, attack, release, delay, origin, offset);
    }
}

TEST (BlockRendering, SamplerBlocksMatchOneSampleAtATime)
{
    // Two samplers fed the same triggers and stops between blocks of random
    // length; one renders blocks, the other one sample at a time. Voices are
    // stolen, fade (also while delayed), end inside blocks, and all fall idle
    // now and then.
    for (const int channels : { 1, 2, 3 })
    {
        SCOPED_TRACE (testing::Message() << channels << " channels");
        const auto data = noiseLoop (channels, 96000);
        DalkoSampler blocks, samples;
        blocks.prepareToPlay (48000.0, 512);
        samples.prepareToPlay (48000.0, 512);

        juce::Random r (channels);
        std::vector<float> left (300), right (300);
        int rendered = 0, idleBlocks = 0;

        for (int round = 0; round < 1500; ++round)
        {
            const bool quiet = (round / 100) % 3 == 2; // long stretches without triggers
            if (! quiet)
            {
                const int triggers = r.nextInt (4);
                for (int t = 0; t < triggers; ++t)
                    triggerAtRandom (blocks, samples, data, r);
            }

            if (r.nextInt (12) == 0)
            {
                blocks.stopSequencerVoices (0.0f);
                samples.stopSequencerVoices (0.0f);
            }

            ASSERT_EQ (blocks.isSounding(), samples.isSounding());
            idleBlocks += blocks.isSounding() ? 0 : 1;

            const int n = 1 + r.nextInt (300);
            blocks.renderBlock (left.data(), right.data(), n);

            for (int i = 0; i < n; ++i, ++rendered)
            {
                const auto one = samples.renderNextSample();
                ASSERT_EQ (bitsOf (left[(size_t) i]), bitsOf (one.first)) << "round " << round << ", sample " << i;
                ASSERT_EQ (bitsOf (right[(size_t) i]), bitsOf (one.second)) << "round " << round << ", sample " << i;
            }
        }

        EXPECT_GT (idleBlocks, 50);
        EXPECT_GT (rendered, 100000);
    }
}

TEST (BlockRendering, WideReadsMatchTheBaselineReads)
{
    if (! SimdLanes::useAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";

    // One sampler reads eight positions at a time, the other through the
    // baseline reads; same triggers, every pitch, direction and offset, a
    // short loop among them so that reads meet the file's edges often.
    for (const int channels : { 1, 2 })
        for (const int length : { 96000, 3000 })
        {
            SCOPED_TRACE (testing::Message() << channels << " channels, " << length << " samples");
            const auto data = noiseLoop (channels, length);
            DalkoSampler wide, baseline;
            wide.prepareToPlay (48000.0, 512);
            SimdLanes::avx2Allowed().store (false);
            baseline.prepareToPlay (48000.0, 512);
            SimdLanes::avx2Allowed().store (true);
            ASSERT_TRUE (wide.wideReads);
            ASSERT_FALSE (baseline.wideReads);

            juce::Random r (channels + length);
            std::vector<float> left (300), right (300), baseLeft (300), baseRight (300);

            for (int round = 0; round < 800; ++round)
            {
                const int triggers = r.nextInt (4);
                for (int t = 0; t < triggers; ++t)
                    triggerAtRandom (wide, baseline, data, r);

                const int n = 1 + r.nextInt (300);
                wide.renderBlock (left.data(), right.data(), n);
                baseline.renderBlock (baseLeft.data(), baseRight.data(), n);

                for (int i = 0; i < n; ++i)
                {
                    ASSERT_EQ (bitsOf (left[(size_t) i]), bitsOf (baseLeft[(size_t) i])) << "round " << round << ", sample " << i;
                    ASSERT_EQ (bitsOf (right[(size_t) i]), bitsOf (baseRight[(size_t) i])) << "round " << round << ", sample " << i;
                }
            }
        }
}

TEST (BlockRendering, CallbackRendersAsOneSampleOfVoicesAndAuditionAtATime)
{
    // The processor under an offline host, against the callback's rendering
    // done by hand: triggers at the slice notes, then for every sample one
    // sample of the voices plus one of the audition, then the output gain.
    // Slice notes only (no sequencing), the audition started twice, and long
    // idle stretches between them; several block sizes in one session.
    constexpr double rate = 48000.0;
    const auto data = noiseLoop (2, 24000); // half a second: the audition ends inside the session
    const std::vector<int> blockSizes { 512, 1, 37, 4096, 256, 257, 1000 };

    DalkoAudioProcessor processor, reference;
    OfflineHost host (processor, rate, 2);
    reference.prepareToPlay (rate, 4096);

    for (auto* p : { &processor, &reference })
    {
        installScene (*p, 0, data, sliceOrder (4));
        p->sampler.auditionSample = data;
    }

    setParameter (processor, "seqOn", 0.0f);
    setParameter (processor, "hostSync", 0.0f);
    setParameter (processor, "gain", -3.0f);

    std::vector<TimedMidi> midi;
    juce::Random r (5);
    for (juce::int64 at = 100; at < 5 * 48000; at += 200 + r.nextInt (6000))
    {
        if (at > 48000 && at < 3 * 48000)
            at = 3 * 48000 + 11; // two idle seconds (the audition alone, then nothing)

        midi.push_back (noteOn (at, 48 + r.nextInt (data->sliceStarts.size() + 2), 1 + r.nextInt (127)));
    }

    const int total = 5 * 48000;
    const auto auditionAt = [] (juce::int64 blockStart) { return blockStart == 0 || (blockStart >= 60000 && blockStart < 60000 + 4096); };
    bool secondAuditionStarted = false;

    // Playback settings change between blocks; both processors see the same.
    const auto settingsFor = [] (juce::int64 blockStart, PatternScene& scene)
    {
        const int phase = (int) (blockStart / 9000) % 4;
        scene.pitchPreserve = phase >= 2;
        scene.pitch = phase == 1 ? 3.5f : (phase == 3 ? -5.0f : 0.0f);
        scene.reverse = phase == 3;
        scene.attack = phase == 0 ? 0.0f : 4.0f;
        scene.release = 30.0f;
    };

    host.beforeBlock = [&] (juce::int64 start, int)
    {
        settingsFor (start, processor.scenes[0]);
        if (auditionAt (start) && (start == 0 || ! secondAuditionStarted))
        {
            secondAuditionStarted = start > 0;
            processor.auditionRequest = true;
        }
    };

    const auto out = host.render (total, blockSizes, midi);

    // The same session by hand, block by block.
    const float gainDb = processor.apvts.getRawParameterValue ("gain")->load();
    const float g = gainDb > -100.0f ? std::pow (10.0f, gainDb * 0.05f) : 0.0f;
    auto& scene = reference.scenes[0];
    size_t nextEvent = 0, nextSize = 0;
    bool secondByHand = false;
    int idleSamples = 0;

    for (int done = 0; done < total;)
    {
        const int size = std::min (blockSizes[nextSize], total - done);
        nextSize = (nextSize + 1) % blockSizes.size();
        settingsFor (done, scene);

        if (auditionAt (done) && (done == 0 || ! secondByHand))
        {
            secondByHand = done > 0;
            reference.auditionIncrement = data->source->sampleRate / reference.sampler.hostSampleRate;
            reference.auditionPos = 0.0;
            reference.auditionPlaying = true;
        }

        for (; nextEvent < midi.size() && midi[nextEvent].sample < done + size; ++nextEvent)
        {
            const auto& m = midi[nextEvent].message;
            const int slice = m.getNoteNumber() - 48;
            if (slice < data->sliceStarts.size())
                reference.sampler.triggerSlice (data, slice, (float) m.getVelocity() * (1.0f / 127.0f), 1.0,
                                                scene.pitchPreserve.load(), scene.pitch.load(), scene.reverse.load(),
                                                scene.attack.load(), scene.release.load(),
                                                (int) (midi[nextEvent].sample - done), SliceVoice::Origin::midi, 0.0);
        }

        for (int i = 0; i < size; ++i)
        {
            idleSamples += reference.sampler.isSounding() || reference.auditionPlaying ? 0 : 1;
            const auto voices = reference.sampler.renderNextSample();
            const auto audition = reference.renderAuditionSample();
            const float expected[2] = { (0.0f + (voices.first + audition.first)) * g,
                                        (0.0f + (voices.second + audition.second)) * g };

            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (bitsOf (out.getSample (ch, done + i)), bitsOf (expected[ch]))
                    << "channel " << ch << ", sample " << done + i;
        }

        done += size;
    }

    EXPECT_TRUE (secondAuditionStarted);
    EXPECT_GT (idleSamples, 48000);
    EXPECT_GT (out.getMagnitude (0, 0, total), 0.1f);
}
