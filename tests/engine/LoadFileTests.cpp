/*
 * Takes loadFile through its three results, loaded, missing and unreadable, and checks what each
 * does to the patterns, the display data and the sounding voices. Real audio files come from the
 * fixtures, while FakeFormat, once registered with a processor's format manager, hands out a
 * FakeReader with a header chosen by the test. Expected slices come from running applySlicingFor
 * on a separate DalkoSampleData over the same source, so that function is the reference for what a
 * load installs. Where nothing may change, a fingerprint is taken before the call and compared
 * after it.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "support/AudioFixtures.h"
#include "support/ProcessorFingerprint.h"

#include <algorithm>
#include <set>

using namespace dalko::test;

namespace
{
    /** A reader that reports whatever header it is given and delivers a ramp. */
    struct FakeReader : juce::AudioFormatReader
    {
        // The base class takes ownership of the stream and deletes it with the reader, though the
        // samples never come from it.
        FakeReader (juce::InputStream* in, double rate, int channels, juce::int64 length)
            : juce::AudioFormatReader (in, "fake")
        {
            sampleRate = rate;
            numChannels = (unsigned int) channels;
            lengthInSamples = length;
            bitsPerSample = 32;
            // With this flag JUCE takes the int words filled by readSamples as floats; without it
            // they would be converted as integers.
            usesFloatingPointData = true;
        }

        // Each value depends on the absolute position in the file, not on the piece being read, so
        // any split gives the same ramp: samples 42 and 142 are both 0.42. JUCE may pass null for
        // a channel nobody wants, and that one is skipped.
        bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int num) override
        {
            for (int ch = 0; ch < numDest; ++ch)
                if (dest[ch] != nullptr)
                    for (int i = 0; i < num; ++i)
                        reinterpret_cast<float*> (dest[ch])[offset + i] = (float) ((start + i) % 100) / 100.0f;
            return true;
        }
    };

    /** Opens files ending in ".fake" as a FakeReader with a fixed header. */
    struct FakeFormat : juce::AudioFormat
    {
        FakeFormat (double r, int c, juce::int64 l) : juce::AudioFormat ("Fake", ".fake"), rate (r), channels (c), length (l) {}

        juce::Array<int> getPossibleSampleRates() override { return {}; }
        juce::Array<int> getPossibleBitDepths() override { return {}; }
        bool canDoStereo() override { return true; }
        bool canDoMono() override { return true; }

        // The caller owns the reader. The unnamed flag says whether to delete the stream when
        // opening fails, which cannot happen here.
        juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool) override
        {
            return new FakeReader (in, rate, channels, length);
        }

        juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                  const juce::StringPairArray&, int) override
        {
            // Null is how a JUCE format says that it cannot write.
            return nullptr;
        }

        double rate;
        int channels;
        juce::int64 length;
    };

    // The steps of a pattern that plays n slices in order: 3 gives 0, 1, 2, and 0 gives an empty
    // list.
    juce::Array<int> range (int n)
    {
        juce::Array<int> r;
        for (int i = 0; i < n; ++i)
            r.add (i);
        return r;
    }

    // Takes a copy, so sorting leaves the pattern alone. { 2, 0, 1 } sorts to 0, 1, 2 and passes;
    // { 0, 0, 2 } has a repeat and a gap and fails.
    bool isPermutation (juce::Array<int> steps)
    {
        std::sort (steps.begin(), steps.end());
        return steps == range (steps.size());
    }

    /** Two bars of clicks at 44.1 kHz: 16 onsets, 16 GRID slices at 1/16 over two bars. */
    constexpr int loopLength = 88200;
}

TEST (LoadFile, FreshBankInstallsTwelveResultsOverOneSource)
{
    TempFolder tmp;
    const auto wav = tmp.file ("loop.wav");
    // The file is at 48 kHz so that the rate check below cannot be met by a default of 44.1 kHz.
    ASSERT_TRUE (writeWav (wav, 2, loopLength, 48000.0));

    DalkoAudioProcessor p;
    // Set away from 0 so that the reset to the first pattern can be seen.
    p.activePattern = 5;
    const int versionBefore = p.slicingVersion.load();
    ASSERT_EQ (p.loadFile (wav, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);

    EXPECT_FALSE (p.isSuspended());
    EXPECT_EQ (p.activePattern.load(), 0);
    EXPECT_EQ (p.sampleFileName, "loop.wav");
    EXPECT_EQ (p.sampleFilePath, wav.getFullPathName());
    EXPECT_FALSE (p.sampleMissing.load());
    // One load raises the version once, not once for each of the twelve patterns.
    EXPECT_EQ (p.slicingVersion.load(), versionBefore + 1);

    auto* source = p.scenes[0].sample->source.get();
    ASSERT_NE (source, nullptr);
    EXPECT_EQ (source->buffer.getNumChannels(), 2);
    EXPECT_EQ (source->buffer.getNumSamples(), loopLength);
    EXPECT_EQ (source->sampleRate, 48000.0);

    // Collects the addresses of the slicing results: twelve different ones show that no two
    // patterns share their slices, although all point to one copy of the audio.
    std::set<DalkoSampleData*> distinct;
    for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
    {
        auto& scene = p.scenes[(size_t) i];
        ASSERT_NE (scene.sample, nullptr);
        EXPECT_EQ (scene.sample->source.get(), source);
        distinct.insert (scene.sample.get());

        // A loop without slices still gets one step.
        const int n = std::max (scene.sample->sliceStarts.size(), 1);
        EXPECT_EQ (scene.steps.size(), n) << "pattern " << i + 1;
        // Only the first pattern has a fixed order. The others are shuffled, so the test asks that
        // each slice appears exactly once and does not insist on an order, not even on one that
        // differs from the first.
        if (i == 0)
            EXPECT_EQ (scene.steps, range (n));
        else
            EXPECT_TRUE (isPermutation (scene.steps)) << "pattern " << i + 1;
    }
    EXPECT_EQ (distinct.size(), (size_t) DalkoAudioProcessor::numScenes);

    EXPECT_EQ (p.uiSliceCount.load(), p.scenes[0].sample->sliceStarts.size());
    // The thumbnail fields are read under their lock. It is declared after the processor, so it is
    // released before the processor goes away.
    const juce::ScopedLock sl (p.thumbLock);
    EXPECT_EQ (p.thumbPeaks.size(), 1024);
    EXPECT_EQ (p.thumbLength, loopLength);
    EXPECT_EQ (p.thumbSliceStarts, p.scenes[0].sample->sliceStarts);
}

TEST (LoadFile, EachSceneIsSlicedWithItsOwnSettings)
{
    TempFolder tmp;
    const auto wav = tmp.file ("loop.wav");
    ASSERT_TRUE (writeWav (wav, 2, loopLength));

    DalkoAudioProcessor p;
    // Repeated settings share one slicing; the results must still equal
    // slicing every scene on its own.
    const SlicingValues settings[] = { { 0.4f, true, 2, 2 }, { 0.4f, true, 0, 2 }, { 0.4f, false, 2, 1 },
                                       { 0.9f, false, 2, 1 }, { 0.4f, true, 2, 1 }, { 0.4f, true, 2, 2 } };
    // The settings must be in place before the load, which slices with them. Six entries serve
    // twelve patterns, so patterns 1 and 7 are alike, and as the last entry equals the first,
    // patterns 6 and 12 match them too.
    for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
        p.scenes[(size_t) i].setSlicingValues (settings[i % 6]);

    ASSERT_EQ (p.loadFile (wav, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);

    for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
    {
        // Slices the same audio again from this pattern's settings alone, into an object the
        // processor does not know, so nothing shared during the load can leak into the expected
        // values.
        DalkoSampleData expected;
        expected.source = p.scenes[(size_t) i].sample->source;
        DalkoAudioProcessor::applySlicingFor (p.scenes[(size_t) i], expected);

        const auto& got = *p.scenes[(size_t) i].sample;
        EXPECT_EQ (got.sliceStarts, expected.sliceStarts) << "pattern " << i + 1;
        EXPECT_EQ (got.sliceScores, expected.sliceScores) << "pattern " << i + 1;
        // Bars and tempo are results of slicing as well, so patterns that share a slicing must
        // receive them too.
        EXPECT_EQ (got.bars.load(), expected.bars.load());
        EXPECT_EQ (got.bpm.load(), expected.bpm.load());
    }

    // GRID 1/16 over two bars against 1/4 over two bars.
    EXPECT_NE (p.scenes[0].sample->sliceStarts, p.scenes[1].sample->sliceStarts);
}

TEST (LoadFile, PoliciesDecideStepsAndActivePattern)
{
    TempFolder tmp;
    const auto wav = tmp.file ("loop.wav");
    ASSERT_TRUE (writeWav (wav, 1, loopLength));

    // Not a reordering of 0 to 4, so these steps cannot pass for a freshly made pattern.
    const juce::Array<int> oldSteps { 40, -1, 3, 99, 2 };

    for (auto policy : { DalkoAudioProcessor::freshBankKeepActive, DalkoAudioProcessor::keepPatterns })
    {
        SCOPED_TRACE (policy);
        DalkoAudioProcessor p;
        for (auto& scene : p.scenes)
            scene.steps = oldSteps;
        // Both policies must leave this at 7, where freshBank would set it to 0.
        p.activePattern = 7;

        ASSERT_EQ (p.loadFile (wav, policy), DalkoAudioProcessor::LoadResult::loaded);
        EXPECT_EQ (p.activePattern.load(), 7);
        // The count shown follows the active pattern, here the eighth, and not the first.
        EXPECT_EQ (p.uiSliceCount.load(), p.scenes[7].sample->sliceStarts.size());

        for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
        {
            const auto& steps = p.scenes[(size_t) i].steps;
            if (policy == DalkoAudioProcessor::keepPatterns)
                EXPECT_EQ (steps, oldSteps); // even steps beyond the new slice count
            else
                EXPECT_TRUE (i == 0 ? steps == range (steps.size()) : isPermutation (steps));
        }
    }
}

TEST (LoadFile, LockedPatternKeepsItsStepsButGetsTheNewSlices)
{
    TempFolder tmp;
    const auto first = tmp.file ("first.wav");
    const auto second = tmp.file ("second.wav");
    // The two loops differ in length and in click spacing, so both the audio and the slices show
    // which file a pattern holds.
    ASSERT_TRUE (writeWav (first, 1, loopLength, 44100.0, 16, clickTrain (11025)));
    ASSERT_TRUE (writeWav (second, 1, loopLength / 2, 44100.0, 16, clickTrain (2205)));

    DalkoAudioProcessor p;
    ASSERT_EQ (p.loadFile (first, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);

    // Steps are set after the first load, which would have overwritten them, and locked before the
    // second.
    p.scenes[0].steps = { 5, 4, -1, 3 };
    p.scenes[3].steps = { 1, 1, 1 };
    p.padLocks[0] = true;
    p.padLocks[3] = true;
    // A copy of the pointer, not a bare address: it keeps the old audio alive, so the new source
    // cannot land at the same address and look unchanged.
    const auto oldSource = p.scenes[0].sample->source;

    ASSERT_EQ (p.loadFile (second, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);

    EXPECT_EQ (p.scenes[0].steps, (juce::Array<int> { 5, 4, -1, 3 }));
    EXPECT_EQ (p.scenes[3].steps, (juce::Array<int> { 1, 1, 1 }));
    // A lock covers the steps only. Locked patterns must still move to the new audio and be sliced
    // again, even if their steps then point past the last slice.
    for (int i : { 0, 3 })
    {
        auto& data = *p.scenes[(size_t) i].sample;
        EXPECT_NE (data.source, oldSource);
        EXPECT_EQ (data.source->buffer.getNumSamples(), loopLength / 2);

        DalkoSampleData expected;
        expected.source = data.source;
        DalkoAudioProcessor::applySlicingFor (p.scenes[(size_t) i], expected);
        EXPECT_EQ (data.sliceStarts, expected.sliceStarts);
    }
    // An unlocked pattern was renewed from the new slicing.
    EXPECT_EQ (p.scenes[1].steps.size(), std::max (p.scenes[1].sample->sliceStarts.size(), 1));
}

TEST (LoadFile, NothingSoundsAfterALoad)
{
    TempFolder tmp;
    const auto wav = tmp.file ("loop.wav");
    ASSERT_TRUE (writeWav (wav, 2, loopLength));

    DalkoAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    ASSERT_EQ (p.loadFile (wav, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);

    // Sound every voice and the audition, then load again.
    for (int v = 0; v < 16; ++v)
        p.sampler.triggerSlice (p.scenes[0].sample, 0, 1.0f, 1.0, false, 0.0, false, 1.0, 20.0, 0,
                                SliceVoice::Origin::midi, 0.0);
    // The audition is a sound source apart from the voices, so it has to be running as well.
    p.auditionPlaying = true;
    float loudest = 0.0f;
    for (int i = 0; i < 2000; ++i)
        loudest = std::max (loudest, std::abs (p.sampler.renderNextSample().first));
    // Proves that something was sounding; without it the silence checked below would mean nothing.
    ASSERT_GT (loudest, 0.0f);

    const DalkoSampleData* oldData = p.scenes[0].sample.get();
    ASSERT_EQ (p.loadFile (wav, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    EXPECT_NE (p.scenes[0].sample.get(), oldData);

    EXPECT_FALSE (p.auditionPlaying);
    // The audition must point at the new data as well, or it would go on holding the old loop.
    EXPECT_EQ (p.sampler.auditionSample, p.scenes[0].sample);
    // Exact zeros from the first sample on: the voices are cut, not faded out over the new loop.
    for (int i = 0; i < 64; ++i)
    {
        const auto out = p.sampler.renderNextSample();
        EXPECT_EQ (out.first, 0.0f);
        EXPECT_EQ (out.second, 0.0f);
    }
}

TEST (LoadFile, AbsentFilesLeaveTheMissingState)
{
    TempFolder tmp;
    const auto loop = tmp.file ("loop.wav");
    ASSERT_TRUE (writeWav (loop, 1, loopLength));
    // A folder with an audio file's name: it exists on disk, yet must count as missing and not as
    // unreadable.
    const auto folder = tmp.file ("Drums.wav");
    folder.createDirectory();

    struct Case { const char* what; juce::File file; juce::String name, path; };
    // The empty juce::File has neither name nor path, so both are expected to become empty instead
    // of keeping those of the loop.
    const Case cases[] = {
        { "folder", folder, "Drums.wav", folder.getFullPathName() },
        { "empty path", juce::File(), "", "" },
        { "absent file", tmp.file ("gone.wav"), "gone.wav", tmp.file ("gone.wav").getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DalkoAudioProcessor p;
        ASSERT_EQ (p.loadFile (loop, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
        // A recognisable pattern that freshBank would replace if the load went ahead.
        p.scenes[2].steps = { 7, 7 };
        const auto dataBefore = p.scenes[2].sample;
        const int versionBefore = p.slicingVersion.load();

        EXPECT_EQ (p.loadFile (c.file, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::missing);
        EXPECT_TRUE (p.sampleMissing.load());
        // Name and path do change, to those of the file asked for, while the audio and patterns of
        // the earlier loop stay.
        EXPECT_EQ (p.sampleFileName, c.name);
        EXPECT_EQ (p.sampleFilePath, c.path);
        EXPECT_EQ (p.scenes[2].sample, dataBefore);
        EXPECT_EQ (p.scenes[2].steps, (juce::Array<int> { 7, 7 }));
        // Nothing was sliced, so the version must not tell its readers otherwise.
        EXPECT_EQ (p.slicingVersion.load(), versionBefore);

        // A later successful load ends the missing state.
        EXPECT_EQ (p.loadFile (loop, DalkoAudioProcessor::keepPatterns), DalkoAudioProcessor::LoadResult::loaded);
        // keepPatterns clears the flag just as a fresh bank does, since it depends on the result
        // and not on the policy.
        EXPECT_FALSE (p.sampleMissing.load());
    }
}

TEST (LoadFile, UnreadableFilesChangeNothing)
{
    TempFolder tmp;
    const auto loop = tmp.file ("loop.wav");
    ASSERT_TRUE (writeWav (loop, 2, loopLength));

    auto copyOfLoop = [&] (const juce::String& name)
    {
        auto f = tmp.file (name);
        loop.copyFileTo (f);
        return f;
    };
    auto flac = [&] (const juce::String& name, int length)
    {
        auto f = tmp.file (name);
        writeAudio<juce::FlacAudioFormat> (f, 2, length, 44100.0, 16, clickTrain (5512));
        return f;
    };

    const auto unknownExtension = copyOfLoop ("loop.xyz");
    const auto text = tmp.file ("notes.wav");
    text.replaceWithText ("These are not the samples you are looking for, but they are long enough.");
    const auto headerCut = copyOfLoop ("cut.wav");
    // The RIFF header and the format chunk need 36 bytes, so 30 end before the format is known.
    truncateFile (headerCut, 30);
    const auto badMagic = copyOfLoop ("magic.wav");
    damageFile (badMagic, 0, 44);
    const auto badFlac = flac ("bad.flac", 20000);
    damageFile (badFlac, 0, 40);
    const auto emptyWav = tmp.file ("empty.wav");
    // Intact header, no samples: a file can be well formed and still count as unreadable. The
    // empty FLAC below asks the same of a second format.
    ASSERT_TRUE (writeWav (emptyWav, 2, 0));
    const auto emptyFlac = flac ("empty.flac", 0);
    const auto zeroBytes = tmp.file ("zero.wav");
    zeroBytes.create();
    // The content does not matter. The extension leads to the FakeFormat registered below, whose
    // header claims 1,000 samples on 0 channels.
    const auto noChannels = tmp.file ("nochannels.fake");
    noChannels.replaceWithText ("x");

    const juce::File cases[] = { unknownExtension, text, headerCut, badMagic, badFlac, emptyWav, emptyFlac,
                                 zeroBytes, noChannels };

    for (const auto& file : cases)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        DalkoAudioProcessor p;
        // The format manager takes ownership of the format, so each processor needs a new one.
        // Without it the .fake file would be refused for its extension and never reach the check
        // of its channels.
        p.formatManager.registerFormat (new FakeFormat (44100.0, 0, 1000), false);
        ASSERT_EQ (p.loadFile (loop, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
        // Unchanged includes a missing state that was there before.
        ASSERT_EQ (p.loadFile (tmp.file ("absent.wav"), DalkoAudioProcessor::keepPatterns), DalkoAudioProcessor::LoadResult::missing);
        // A successful load clears this flag, so it is set before the fingerprint is taken, to
        // refuse the file in the middle of an audition.
        p.auditionPlaying = true;
        const auto before = fingerprint (p);

        EXPECT_EQ (p.loadFile (file, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::unreadable);
        EXPECT_EQ (fingerprint (p), before);
        // A refusal must not leave processing suspended, or the plugin would stay silent.
        EXPECT_FALSE (p.isSuspended());
    }
}

TEST (LoadFile, DamagedButReadableFilesLoadWhatTheReaderDelivers)
{
    TempFolder tmp;
    const auto intact = tmp.file ("intact.wav");
    ASSERT_TRUE (writeWav (intact, 2, loopLength));

    DalkoAudioProcessor reference;
    ASSERT_EQ (reference.loadFile (intact, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    // A reference into the other processor's data, valid as long as that processor is neither
    // reloaded nor destroyed.
    const auto& full = reference.scenes[0].sample->source->buffer;

    // The header still claims every sample; half the data is gone.
    const auto cut = tmp.file ("cut.wav");
    intact.copyFileTo (cut);
    // Room for the header and about 10,000 of the 88,200 frames, at four bytes for two 16-bit
    // channels. Frame 5000 therefore survives, and everything from 20,000 on is gone.
    const juce::int64 kept = 200 + 4 * 10000;
    truncateFile (cut, kept);

    DalkoAudioProcessor p;
    ASSERT_EQ (p.loadFile (cut, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    const auto& got = p.scenes[0].sample->source->buffer;
    // The length follows the header, not the data that is there; the part that could not be read
    // must be silence and not stale memory.
    ASSERT_EQ (got.getNumSamples(), loopLength);
    EXPECT_EQ (got.getSample (1, 5000), full.getSample (1, 5000));
    EXPECT_EQ (got.getMagnitude (0, 20000, loopLength - 20000), 0.0f);

    // Damaged FLAC frames and a cut FLAC stream still decode to something.
    for (int damage = 0; damage < 2; ++damage)
    {
        const auto f = tmp.file ("damaged" + juce::String (damage) + ".flac");
        ASSERT_TRUE ((writeAudio<juce::FlacAudioFormat> (f, 2, loopLength, 44100.0, 16, clickTrain (5512))));
        if (damage == 0)
            damageFile (f, 200, 3000);
        else
            truncateFile (f, f.getSize() / 2);

        DalkoAudioProcessor q;
        // Only the result and the length are checked, because what a decoder makes of damaged
        // frames is not fixed.
        EXPECT_EQ (q.loadFile (f, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
        EXPECT_EQ (q.scenes[0].sample->source->buffer.getNumSamples(), loopLength);
        EXPECT_FALSE (q.sampleMissing.load());
    }
}

TEST (LoadFile, ReaderHeadersOutsideTheUsualRange)
{
    TempFolder tmp;
    const auto file = tmp.file ("odd.fake");
    // FakeReader never looks at the stream, so one byte is enough for a file that exists.
    file.replaceWithText ("x");

    {
        // No usable rate: the loop counts as 44.1 kHz.
        DalkoAudioProcessor p;
        p.formatManager.registerFormat (new FakeFormat (0.0, 1, 1000), false);
        ASSERT_EQ (p.loadFile (file, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
        EXPECT_EQ (p.scenes[0].sample->source->sampleRate, 44100.0);
        // The ramp gives 42 / 100 at sample 42, so the audio is unaffected by the replaced rate.
        EXPECT_EQ (p.scenes[0].sample->source->buffer.getSample (0, 42), 0.42f);
    }
    {
        // A length past what a buffer can index is not cut down to its low bits.
        DalkoAudioProcessor p;
        // 2^32 + 16 has 16 in its low 32 bits: cast to int before the check, it would load as a
        // loop of 16 samples.
        p.formatManager.registerFormat (new FakeFormat (44100.0, 1, (juce::int64 (1) << 32) + 16), false);
        const auto before = fingerprint (p);
        EXPECT_EQ (p.loadFile (file, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::unreadable);
        EXPECT_EQ (fingerprint (p), before);
    }
}
