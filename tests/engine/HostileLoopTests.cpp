/*
 * Builds damaged, oversized or misdeclared loop files, hands them to the processor and checks what
 * it keeps, reports and plays. A table pairs a file maker with its expected outcome, and the main
 * test crosses that table with the three ways a loop can arrive, using a new processor and folder
 * for each combination. Two further tests compare loaded samples with the values written or with a
 * plain JUCE read of the same file.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "engine/LoopFiles.h"
#include "support/AudioFixtures.h"
#include "support/HostileFixtures.h"
#include "support/OfflineHost.h"
#include "support/ProcessorFingerprint.h"
#include "support/TestLoops.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <sys/stat.h>

using namespace dalko::test;
using namespace dalko::test::hostile;

// Loops crafted as an attacker would: each is refused with everything as it
// was, or found missing, or loads what its data really holds, whether it
// comes from a load, a restored project or a preset, quickly and without
// memory the few bytes could not carry, and nothing non-finite plays.

namespace
{
    // Neither refused nor missing installs a new source; they differ in what is remembered. A
    // refused direct load keeps the old loop path, while a missing file has its path recorded and
    // sampleMissing raised.
    enum class Outcome { refused, missing, loaded };

    struct LoopCase
    {
        const char* name;
        // Called once per road with a new folder, so a maker must give the same file each time and
        // may not rely on an earlier call.
        std::function<juce::File (const TempFolder&)> make;
        Outcome outcome;
        int frames = 0;        ///< loaded: the loop's length (with framesSlack more allowed)
        // With frames 20000 and a slack of 4096, lengths from 20000 to 24096 pass. The default of
        // 0 demands the exact length.
        int framesSlack = 0;
        bool throughProjects = true;   ///< a saved state or preset can name it
    };

    juce::File written (const TempFolder& tmp, const char* name, const Bytes& bytes)
    {
        const auto f = tmp.file (name);
        writeBytes (f, bytes);
        return f;
    }

    Bytes zeros (size_t n) { return Bytes (n, 0); }

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    /** Stereo float frames: NaN, +inf and -inf among ordinary values. */
    std::vector<float> poisonedFrames (int frames)
    {
        // The tests run in order, so a frame divisible by several of the numbers takes the first
        // match: frame 77 is NaN, not infinity, and frame 143 is +inf, not -inf. Both channels of
        // a frame get the same value, interleaved.
        std::vector<float> v;
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                v.push_back (i % 7 == 0 ? nan : i % 11 == 0 ? inf : i % 13 == 0 ? -inf
                                        : 0.5f * std::sin ((float) i * 0.1f));
        return v;
    }

    // Expected lengths follow from the data present, not from the header. In the claiming WAV, 400
    // bytes at 2 channels of 16 bits are 4 bytes a frame, hence 100 frames, although 4,000,000,000
    // claimed bytes would be a billion. A header with no data behind it is refused instead.
    const LoopCase loopCases[] = {
        { "fifo", [] (const TempFolder& t) { const auto f = t.file ("pipe.wav"); ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); return f; },
          Outcome::missing },
        { "wav 44 bytes claiming 2^31-1 frames", [] (const TempFolder& t) { return written (t, "long.wav", wav (1, 1, 8, 44100, 0x7fffffffu, {})); },
          Outcome::refused },
        { "wav of 100 frames claiming a billion", [] (const TempFolder& t) { return written (t, "claim.wav", wav (1, 2, 16, 44100, 4000000000u, Bytes (400, 0x11))); },
          Outcome::loaded, 100 },
        { "aiff claiming a billion frames", [] (const TempFolder& t) { return written (t, "long.aiff", aiff (2, 16, 1000000000u, 0x7ffffff0u, {})); },
          Outcome::refused },
        { "aiff of 100 frames claiming a billion", [] (const TempFolder& t) { return written (t, "claim.aiff", aiff (2, 16, 1000000000u, 0x7ffffff0u, Bytes (400, 0x11))); },
          Outcome::loaded, 100 },
        { "flac of 300 frames claiming a billion", [] (const TempFolder& t) { const auto f = t.file ("claim.flac"); flacClaiming (f, 300, 1000000000u); return f; },
          Outcome::loaded, 300 },
        { "ogg of 20000 frames claiming a billion", [] (const TempFolder& t) { const auto f = t.file ("claim.ogg"); oggClaiming (f, 20000, 1000000000u); return f; },
          Outcome::loaded, 20000, 4096 },
        { "wav with 2881 channels", [] (const TempFolder& t) { return written (t, "wide.wav", wav (1, 2881, 16, 44100, 2881 * 2, zeros (2881 * 2))); },
          Outcome::refused },
        { "aiff with 2881 channels", [] (const TempFolder& t) { return written (t, "wide.aiff", aiff (2881, 16, 1, 2881 * 2 + 8, zeros (2881 * 2))); },
          Outcome::refused },
        // Found by the loop-file fuzzer: JUCE lays out all 8,959 channels of
        // this extensible format chunk, past its channel types, as it opens it.
        { "extensible wav with 8,959 channels", [] (const TempFolder& t)
          {
              return written (t, "extensible.wav", Bytes { 0x52, 0x49, 0x46, 0x46, 0x63, 0xff, 0xff, 0xfa, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74, 0x20, 0x10, 0x01, 0x03, 0x00, 0xfe, 0xff, 0xff, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0xd3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 });
          },
          Outcome::refused },
        { "wav whose frame is 8 KB wide", [] (const TempFolder& t) { return written (t, "wideframe.wav", wav (1, 1, 65535, 44100, 8191, zeros (8191))); },
          Outcome::refused },
        { "float wav with NaN and infinities", [] (const TempFolder& t) { return written (t, "nan.wav", wav (3, 2, 32, 44100, 2000 * 8, floats (poisonedFrames (2000)))); },
          Outcome::loaded, 2000 },
        // At 8 Hz half an hour is 14,400 frames: a few kilobytes show the cap.
        { "wav just within the longest loop", [] (const TempFolder& t) { return written (t, "cap.wav", wav (1, 1, 8, 8, 14400, Bytes (14400, 0x90))); },
          Outcome::loaded, 14400 },
        { "wav longer than the longest loop", [] (const TempFolder& t) { return written (t, "over.wav", wav (1, 1, 8, 8, 14401, Bytes (14401, 0x90))); },
          Outcome::refused },
        { "name that is not UTF-8", [] (const TempFolder& t)
          {
              // The file is written under an ordinary name and then renamed through the C library,
              // because the target name holds a byte sequence that is not valid UTF-8. The rename
              // also leaves a single file in the folder, which the lookup by index 0 relies on.
              writeWav (t.file ("plain.wav"), 1, 4000);
              const auto raw = t.folder.getFullPathName().toStdString() + "/caf\xe9.wav";
              std::rename (t.file ("plain.wav").getFullPathName().toRawUTF8(), raw.c_str());
              // As a chooser or a drop hands it over: JUCE's name for the bytes.
              return t.folder.findChildFiles (juce::File::findFiles, false)[0];
          },
          Outcome::refused, 0, 0, false },
    };

    // Only load returns a result. The other two go through setStateInformation and applyPreset, so
    // their outcome has to be read from the processor afterwards.
    enum class Road { load, restoredState, preset };
    const char* nameOf (Road road) { return road == Road::load ? "load" : road == Road::restoredState ? "restored state" : "preset"; }

    /** A processor holding a good loop, a locked-in pattern of its own and a
        loop path: what a refused load must leave as it is. */
    void prepare (DalkoAudioProcessor& p, const juce::File& goodLoop)
    {
        ASSERT_EQ (p.loadFile (goodLoop, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
        // Set after the load, so that loading the good loop cannot overwrite it.
        p.scenes[3].steps = { 2, -1, 1 };
    }

    /** A state block of a processor holding a loop, naming path as its loop. */
    juce::MemoryBlock stateNaming (const juce::File& goodLoop, const juce::File& path)
    {
        DalkoAudioProcessor q;
        q.loadFile (goodLoop, DalkoAudioProcessor::freshBank);
        // Swaps the path after a good load, so the saved state names a file other than the loop q
        // holds.
        q.sampleFilePath = path.getFullPathName();
        return stateOf (q);
    }

    // Looks for non-finite values at three stages: the scene buffers, the thumbnail peaks and the
    // rendered output. A failed ASSERT ends this helper but not the calling loop.
    void expectOnlyFiniteOutput (DalkoAudioProcessor& p)
    {
        for (const auto& scene : p.scenes)
        {
            ASSERT_NE (scene.sample, nullptr);
            const auto& buffer = scene.sample->source->buffer;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "loop sample " << i;
        }
        {
            // The peaks are read under their lock, and the enclosing block releases it before
            // rendering starts.
            const juce::ScopedLock sl (p.thumbLock);
            for (const auto& peak : p.thumbPeaks)
                ASSERT_TRUE (std::isfinite (peak.first) && std::isfinite (peak.second));
        }

        // The sequencer parameter, a running playhead and an audition request are all set before
        // rendering. Eight blocks of 512 make 4096 frames, about 93 ms at 44.1 kHz.
        OfflineHost host (p, 44100.0, 2, 512);
        setParameter (p, "seqOn", 1.0f);
        host.playHead.playing = true;
        p.auditionRequest = true;
        const auto out = host.render (8 * 512, { 512 });
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << "output sample " << i;
    }
}

TEST (HostileLoops, EachIsRefusedFoundMissingOrLoadsWhatItHoldsOnEveryRoad)
{
    // Where costs are measured, a peak reading that does not work would make the memory limit
    // meaningless, so the test stops at once.
    ASSERT_TRUE (! measuringCosts || peakMeasurementWorks());
    TempFolder tmp;
    const auto goodLoop = tmp.file ("good.wav");
    ASSERT_TRUE (writeWav (goodLoop, 2, 44100));

    for (const auto& c : loopCases)
    {
        for (const auto road : { Road::load, Road::restoredState, Road::preset })
        {
            if (road != Road::load && ! c.throughProjects)
                continue;

            SCOPED_TRACE (testing::Message() << c.name << " through " << nameOf (road));
            // Declared before the processor and therefore destroyed after it, so the file exists
            // for as long as the processor does.
            TempFolder folder;
            const auto file = c.make (folder);

            DalkoAudioProcessor p;
            prepare (p, goodLoop);
            // Built before the clock starts, so the second processor this takes counts towards
            // neither time nor memory growth.
            const auto state = road == Road::restoredState ? stateNaming (goodLoop, file) : juce::MemoryBlock();
            const auto preset = juce::parseXML ("<Parameters dalkoSceneParams=\"\"/>");
            // Taken after prepare, so it describes the processor with the good loop and the
            // altered steps.
            const auto before = fingerprint (p);
            const auto previousSource = p.scenes[0].sample->source;

            // The peak is reset before the baseline is read. Otherwise a high peak from an earlier
            // case would hide new growth: after an old peak of 500 MB, a rise from 100 to 150 MB
            // would show as zero.
            resetPeak();
            const auto peakBefore = peakKb();
            const auto start = std::chrono::steady_clock::now();

            // Stays at loaded on the roads that return nothing, so there the later check of result
            // passes by itself and the installed source and its length carry the proof.
            auto result = DalkoAudioProcessor::LoadResult::loaded;
            if (road == Road::load)
                result = p.loadFile (file, DalkoAudioProcessor::freshBank);
            else if (road == Road::restoredState)
                p.setStateInformation (state.getData(), (int) state.getSize());
            else
                p.patternEdits.applyPreset (*preset, file);

            const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            const auto grownKb = peakKb() - peakBefore;
            if (measuringCosts)
            {
                EXPECT_LT (seconds, 1.0);
                // The limit is 24,576 kB of growth over the baseline, whatever length the header
                // claims.
                EXPECT_LT (grownKb, 24 * 1024) << "peak memory grew by " << grownKb << " kB";
            }

            // Compares which source scene 0 holds, not its samples, so a reload with equal
            // contents would still count as installed.
            const bool installed = p.scenes[0].sample->source != previousSource;
            switch (c.outcome)
            {
                case Outcome::refused:
                    EXPECT_FALSE (installed);
                    // The full fingerprint is compared only for a direct load, since a restored
                    // state or a preset may change other settings even when its loop is refused.
                    if (road == Road::load)
                    {
                        EXPECT_EQ (result, DalkoAudioProcessor::LoadResult::unreadable);
                        EXPECT_EQ (fingerprint (p), before);
                    }
                    // A project remembers a loop it cannot read as missing.
                    EXPECT_EQ (p.sampleMissing.load(), road == Road::restoredState);
                    // The restored project keeps the unreadable file's path, while a refused load
                    // or preset leaves the good loop's path in place.
                    EXPECT_EQ (p.sampleFilePath, road == Road::restoredState ? file.getFullPathName() : goodLoop.getFullPathName());
                    break;

                case Outcome::missing:
                    EXPECT_FALSE (installed);
                    if (road == Road::load)
                    {
                        EXPECT_EQ (result, DalkoAudioProcessor::LoadResult::missing);
                    }
                    // Unlike a refusal, this holds on all three roads: even a direct load switches
                    // to the path of the missing file and raises the flag.
                    EXPECT_TRUE (p.sampleMissing.load());
                    EXPECT_EQ (p.sampleFilePath, file.getFullPathName());
                    break;

                case Outcome::loaded:
                {
                    EXPECT_EQ (result, DalkoAudioProcessor::LoadResult::loaded);
                    ASSERT_TRUE (installed);
                    EXPECT_FALSE (p.sampleMissing.load());
                    const int frames = p.scenes[0].sample->source->buffer.getNumSamples();
                    // The lower bound catches lost frames, the upper one a length taken from the
                    // header's claim.
                    EXPECT_GE (frames, c.frames);
                    EXPECT_LE (frames, c.frames + c.framesSlack);
                    break;
                }
            }

            // Runs after refusals too, where the good loop must still be in place and playable.
            expectOnlyFiniteOutput (p);
        }
    }
}

TEST (HostileLoops, NonFiniteSamplesReadAsSilenceAndTheRestAsWritten)
{
    TempFolder tmp;
    const auto values = poisonedFrames (2000);
    // Two channels of 32-bit floats are 8 bytes a frame, so the declared size of 2000 * 8 matches
    // the data exactly.
    const auto file = written (tmp, "nan.wav", wav (3, 2, 32, 44100, 2000 * 8, floats (values)));

    DalkoAudioProcessor p;
    ASSERT_EQ (p.loadFile (file, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    const auto& buffer = p.scenes[0].sample->source->buffer;
    ASSERT_EQ (buffer.getNumSamples(), 2000);
    for (int i = 0; i < 2000; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            // The values are interleaved, left first: the right sample of frame 3 is at index 2 *
            // 3 + 1 = 7.
            const float v = values[(size_t) (2 * i + ch)];
            // Finite samples must come back unchanged, so the comparison is exact. A replaced
            // sample affects neither its neighbours nor the loop's length.
            ASSERT_EQ (buffer.getSample (ch, i), std::isfinite (v) ? v : 0.0f) << "frame " << i;
        }
}

TEST (HostileLoops, LongCompressedLoopsWhoseHeadersAreTrueLoadAsOnePlainRead)
{
    // Longer than what a header is believed for without checking, so the
    // frames are counted (FLAC) or decoded as they come (Ogg).
    const int frames = (int) LoopFiles::maxUnbackedSamples + 5000;
    TempFolder tmp;

    const auto flac = tmp.file ("long.flac");
    ASSERT_TRUE (writeAudio<juce::FlacAudioFormat> (flac, 1, frames, 44100.0, 16, clickTrain (4410)));
    const auto ogg = tmp.file ("long.ogg");
    ASSERT_TRUE (writeAudio<juce::OggVorbisAudioFormat> (ogg, 1, frames, 44100.0, 16, clickTrain (4410)));
    // Cut short: the header still claims every frame, the end is silence.
    const auto cutFlac = tmp.file ("cut.flac");
    flac.copyFileTo (cutFlac);
    // Cutting from the end keeps the header intact: a file of 1000 bytes would shrink to 750 and
    // still declare its full length.
    truncateFile (cutFlac, cutFlac.getSize() * 3 / 4);

    for (const auto& file : { flac, ogg, cutFlac })
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        // Sized by the length the header declares, so for the cut file it covers the lost frames
        // as well.
        juce::AudioBuffer<float> expected ((int) reader->numChannels, (int) reader->lengthInSamples);
        // A new AudioBuffer is not zeroed. Clearing it makes sure that frames the reader leaves
        // untouched count as silence.
        expected.clear();
        reader->read (&expected, 0, expected.getNumSamples(), 0, true, true);

        DalkoAudioProcessor p;
        ASSERT_EQ (p.loadFile (file, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
        const auto& got = p.scenes[0].sample->source->buffer;
        // The sizes must agree before the memory comparison below, which would otherwise read past
        // the shorter buffer.
        ASSERT_EQ (got.getNumSamples(), expected.getNumSamples());
        ASSERT_EQ (got.getNumChannels(), expected.getNumChannels());
        // Compares bit patterns, stricter than float equality: 0.0 and -0.0 would differ. The
        // files are written with one channel, so channel 0 covers all the audio.
        EXPECT_EQ (std::memcmp (got.getReadPointer (0), expected.getReadPointer (0), sizeof (float) * (size_t) frames), 0);
    }
}
