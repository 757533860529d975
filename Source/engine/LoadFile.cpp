#include "PluginProcessor.h"
#include "engine/LoopFiles.h"
#include "engine/ParallelWork.h"

#include <cstring>
#include <limits>
#include <new>
#include <thread>
#include <vector>

// Message thread. Decoding and slicing run while the audio thread keeps
// playing the previous loop; only the installation itself (pointer and list
// swaps) runs with processing suspended.

namespace
{
    /** Scenes with bit-identical slicing settings slice identically, so each
        distinct set is sliced once and copied to the others. */
    bool sameSlicing (const SlicingValues& a, const SlicingValues& b) noexcept
    {
        return std::memcmp (&a.threshold, &b.threshold, sizeof (float)) == 0
            && a.sliceMode == b.sliceMode && a.gridDiv == b.gridDiv && a.bars == b.bars;
    }

    void copySlicing (const DalkoSampleData& from, DalkoSampleData& to)
    {
        to.sliceStarts = from.sliceStarts;
        to.sliceScores = from.sliceScores;
        to.bars.store (from.bars.load (std::memory_order_relaxed), std::memory_order_relaxed);
        to.bpm.store (from.bpm.load (std::memory_order_relaxed), std::memory_order_relaxed);
    }

    /** The format of these readers decodes every sample on its own (plain
        PCM), so any piece of the file read by itself gives the same samples
        as one read of the whole file. */
    juce::AudioFormat* piecewiseFormatOf (const juce::AudioFormatReader& reader, juce::AudioFormatManager& formats)
    {
        const auto& name = reader.getFormatName();

        if (name != "WAV file" && name != "AIFF file")
            return nullptr;

        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
            if (formats.getKnownFormat (i)->getFormatName() == name)
                return formats.getKnownFormat (i);

        return nullptr;
    }

    /** Reads the whole file into buffer (sized to it, its contents undefined)
        in pieces: each piece is cleared, then read, so that whatever the
        reader fails to deliver is silence, as if the buffer had been cleared
        first, without a separate pass over the whole buffer. Long files are
        read on a few threads, each with a reader of its own. */
    void readPiecewise (juce::AudioFormatReader& reader, juce::AudioFormat& format, const juce::File& file,
                        juce::AudioBuffer<float>& buffer)
    {
        constexpr int piece = 1 << 15;
        // A plain 16-bit decode through a file stream, per sample and channel.
        constexpr double decodeNsPerSample = 2.0;

        const int length = buffer.getNumSamples();
        const int numChannels = buffer.getNumChannels();
        const bool floatData = reader.usesFloatingPointData;
        // Taken once here: getWritePointer also marks the buffer as not clear,
        // which the threads must not all do at once.
        float* const* channels = buffer.getArrayOfWritePointers();
        const auto caller = std::this_thread::get_id();
        ParallelWork::Queue queue ((length + piece - 1) / piece, 1);

        const auto serialNs = decodeNsPerSample * (double) length * numChannels;

        ParallelWork::run (ParallelWork::workersFor (serialNs, length, numChannels), [&]
        {
            auto* source = &reader;
            std::unique_ptr<juce::AudioFormatReader> own;

            if (std::this_thread::get_id() != caller)
            {
                // A helper that cannot open the file leaves its share to the others.
                try
                {
                    if (auto in = file.createInputStream())
                        own.reset (format.createReaderFor (in.release(), true));
                }
                catch (const std::bad_alloc&) {}

                if (own == nullptr || own->lengthInSamples != reader.lengthInSamples || own->numChannels != reader.numChannels)
                    return;

                source = own.get();
            }

            int begin, end;

            while (queue.next (begin, end))
            {
                const int start = begin * piece;
                const int n = std::min (piece, length - start);
                juce::AudioBuffer<float> part (channels, numChannels, start, n);

                for (int ch = 0; ch < numChannels; ++ch)
                    std::fill (channels[ch] + start, channels[ch] + start + n, 0.0f);

                // As for the one-read path: the outcome is ignored.
                source->read (&part, 0, n, start, true, true);

                if (floatData)
                    for (int ch = 0; ch < numChannels; ++ch)
                        LoopFiles::zeroNonFinite (channels[ch] + start, n);
            }
        });
    }

    /** The frames a PCM file holds after the place where its reader looks for
        frame 0, a frame being as many bytes as the reader moves on to find
        frame 1 (JUCE keeps both to itself); -1 when that cannot be told. */
    juce::int64 pcmFramesHeld (LoopFiles::Opened& opened, juce::int64 fileSize)
    {
        int sample = 0;
        int* dest[] = { &sample };
        juce::int64 positions[2];

        for (int frame = 0; frame < 2; ++frame)
        {
            opened.stream->arm();
            opened.reader->read (dest, 1, frame, 1, false);
            positions[frame] = opened.stream->firstPositionSinceArm();
        }

        const auto frameBytes = positions[1] - positions[0];
        if (positions[0] < 0 || frameBytes <= 0)
            return -1;

        return juce::jmax (juce::int64 (0), fileSize - positions[0]) / frameBytes;
    }

    /** Grows buffer (its contents kept) to hold at least `needed` frames,
        doubling, never beyond `most`. */
    void growFor (juce::AudioBuffer<float>& buffer, juce::int64 needed, juce::int64 most)
    {
        if (needed <= buffer.getNumSamples())
            return;

        const auto size = juce::jmin (most, juce::jmax (needed, 2 * (juce::int64) buffer.getNumSamples()));
        buffer.setSize (buffer.getNumChannels(), (int) size, true, false, false);
    }

    /** Decodes a compressed stream whose length only its last page claims
        (Ogg) in pieces of the reader's own reservoir, the buffer growing as
        decoded data arrives, until the claimed length, `most` frames or the
        end of the data: the piece during which the decoder asked for more
        data than the file has. A claim the data does not back (beyond
        maxUnbackedSamples of silence) is not believed: the loop then ends
        with its last sounding frame. Returns the length; the buffer holds at
        least that many frames. */
    juce::int64 decodeGrowing (LoopFiles::Opened& opened, juce::int64 claimed, juce::int64 most,
                               juce::AudioBuffer<float>& buffer)
    {
        constexpr int piece = 4096;
        auto& reader = *opened.reader;
        const int numChannels = (int) reader.numChannels;
        const auto unbackedFrames = LoopFiles::maxUnbackedSamples / numChannels;
        const auto target = juce::jmin (claimed, most);

        buffer.setSize (numChannels, (int) juce::jmin (target, juce::jmax (unbackedFrames, (juce::int64) piece)),
                        false, false, false);
        opened.stream->arm();

        juce::int64 position = 0;
        int n = 0;
        bool ended = false;

        while (position < target && ! ended)
        {
            n = (int) juce::jmin ((juce::int64) piece, target - position);
            growFor (buffer, position + n, target);

            float* const* channels = buffer.getArrayOfWritePointers();
            juce::AudioBuffer<float> part (channels, numChannels, (int) position, n);
            part.clear();
            reader.read (&part, 0, n, position, true, true);
            for (int ch = 0; ch < numChannels; ++ch)
                LoopFiles::zeroNonFinite (channels[ch] + position, n);

            position += n;
            ended = opened.stream->readPastEnd();
        }

        if (! ended || claimed <= position + unbackedFrames)
        {
            // Believed: what the data did not deliver is silence, as a
            // reader delivers past the end of its data.
            const auto length = target;
            growFor (buffer, length, length);
            if (length > position)
                buffer.clear ((int) position, (int) (length - position));
            return length;
        }

        auto end = position;
        const auto lastPiece = position - n;
        const auto silentFrame = [&buffer] (juce::int64 frame)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                if (buffer.getSample (ch, (int) frame) != 0.0f)
                    return false;
            return true;
        };
        while (end > lastPiece && silentFrame (end - 1))
            --end;
        return end;
    }
}

DalkoAudioProcessor::LoadResult DalkoAudioProcessor::loadFile (const juce::File& file, BankPolicy policy)
{
    PreparedLoop prepared;
    const auto result = prepareLoop (file, policy, prepared);
    if (result == LoadResult::loaded)
        installLoop (prepared);
    // The previous loop is released here, with processing running.
    return result;
}

DalkoAudioProcessor::LoadResult DalkoAudioProcessor::prepareLoop (const juce::File& file, BankPolicy policy,
                                                                  PreparedLoop& prepared)
{
    // Only a regular file is opened: a FIFO or a device behind a loop's name
    // would block the message thread in open() or never end.
    if (! LoopFiles::isRegularFile (file))
    {
        sampleFileName = file.getFileName();
        sampleFilePath = file.getFullPathName();
        sampleMissing.store (true);
        return LoadResult::missing;
    }

    // A path that is not UTF-8 could not be saved and found again.
    if (! LoopFiles::hasUtf8Path (file))
        return LoadResult::unreadable;

    auto opened = LoopFiles::open (formatManager, file);
    if (opened.reader == nullptr)
        return LoadResult::unreadable;

    // Refused before any read: JUCE's PCM readers never finish a read whose
    // frame is larger than their buffer.
    const int numChannels = (int) opened.reader->numChannels;
    if (numChannels < 1 || numChannels > LoopFiles::maxChannels
        || opened.reader->bitsPerSample > (unsigned int) LoopFiles::maxBitsPerSample)
        return LoadResult::unreadable;

    const auto claimed = opened.reader->lengthInSamples;
    if (claimed < 1)
        return LoadResult::unreadable;

    // One frame past the longest loop shows a loop too long; a length beyond
    // what a buffer can index is never cut down to its low 32 bits.
    const auto limit = juce::jmin (LoopFiles::maxFrames (opened.reader->sampleRate),
                                   (juce::int64) std::numeric_limits<int>::max() - 1);
    const auto unbackedFrames = LoopFiles::maxUnbackedSamples / numChannels;
    const auto formatName = opened.reader->getFormatName();
    auto* piecewise = piecewiseFormatOf (*opened.reader, formatManager);

    // How long the loop is. A header is believed outright when what it
    // claims costs little memory; otherwise only as far as the data backs it.
    SharedAudioSource::Ptr source;
    juce::int64 length = claimed;
    bool decoded = false;
    try
    {
        source = new SharedAudioSource();

        if (claimed > unbackedFrames && piecewise != nullptr)
        {
            const auto held = pcmFramesHeld (opened, file.getSize());
            if (held < 0)
                return LoadResult::unreadable;
            length = claimed <= held + unbackedFrames ? claimed : held;
        }
        else if (claimed > unbackedFrames && formatName == "FLAC file")
        {
            // Reopened with the stream's total hidden, JUCE's reader counts
            // the frames the stream really holds.
            auto counted = LoopFiles::open (formatManager, file, true);
            if (counted.reader == nullptr || ! counted.stream->flacLengthHidden()
                || counted.reader->numChannels != opened.reader->numChannels)
                return LoadResult::unreadable;
            const auto held = counted.reader->lengthInSamples;
            length = claimed <= held + unbackedFrames ? claimed : held;
            opened = std::move (counted);
        }
        else if (claimed > unbackedFrames && formatName == "Ogg-Vorbis file")
        {
            length = decodeGrowing (opened, claimed, limit + 1, source->buffer);
            decoded = true;
        }

        if (length < 1 || length > limit)
            return LoadResult::unreadable;

        // Cleared (piece by piece when read so), so samples a reader fails to
        // deliver are silence, not whatever the heap held. A decoded buffer
        // keeps its samples and drops the frames after the loop's end.
        if (decoded)
            source->buffer.setSize (numChannels, (int) length, true, false, true);
        else
            source->buffer.setSize (numChannels, (int) length, false, piecewise == nullptr, false);
    }
    catch (const std::bad_alloc&)
    {
        return LoadResult::unreadable;
    }

    auto& reader = opened.reader;

    // The outcome of the read is ignored: the load completes with the samples
    // the reader delivered.
    if (piecewise != nullptr)
    {
        readPiecewise (*reader, *piecewise, file, source->buffer);
    }
    else if (! decoded)
    {
        reader->read (&source->buffer, 0, (int) length, 0, true, true);
        if (reader->usesFloatingPointData)
            for (int ch = 0; ch < numChannels; ++ch)
                LoopFiles::zeroNonFinite (source->buffer.getWritePointer (ch), (int) length);
    }
    source->sampleRate = reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0;
    reader.reset();

    // Slice every scene before anything is visible to the audio thread.
    auto& fresh = prepared.scenes;
    std::array<SlicingValues, numScenes> settings;
    for (int i = 0; i < numScenes; ++i)
    {
        settings[(size_t) i] = scenes[(size_t) i].getSlicingValues();
        fresh[(size_t) i] = new DalkoSampleData();
        fresh[(size_t) i]->source = source;

        int same = 0;
        while (same < i && ! sameSlicing (settings[(size_t) same], settings[(size_t) i]))
            ++same;

        if (same < i)
        {
            copySlicing (*fresh[(size_t) same], *fresh[(size_t) i]);
        }
        else
        {
            // A stand-in scene holds the settings read once above, so the
            // copies made from this result match what it was sliced with.
            PatternScene stand;
            stand.setSlicingValues (settings[(size_t) i]);
            applySlicingFor (stand, *fresh[(size_t) i]);
        }
    }

    // Fresh steps are built on the new, not yet installed data: same draws
    // and same results as building them in place, without the wait.
    const bool freshSteps = (policy == freshBank || policy == freshBankKeepActive);
    auto& newSteps = prepared.steps;
    auto& replaceSteps = prepared.replaceSteps;
    if (freshSteps)
    {
        for (int i = 0; i < numScenes; ++i)
        {
            if (padLocks[(size_t) i].load())
                continue;

            replaceSteps[(size_t) i] = true;
            auto& steps = newSteps[(size_t) i];
            const int n = std::max (fresh[(size_t) i]->sliceStarts.size(), 1);
            steps.ensureStorageAllocated (n);
            for (int k = 0; k < n; ++k)
                steps.add (k);
            if (i >= 1)
                musicalShuffleInto (steps, fresh[(size_t) i]);
        }
    }

    prepared.file = file;
    prepared.policy = policy;
    return LoadResult::loaded;
}

void DalkoAudioProcessor::installLoop (PreparedLoop& prepared)
{
    // The swaps leave the previous loop in prepared, to be released outside
    // the pause (freeing a whole decoded loop is not instant).
    {
        const auto pause = pauseAudio();
        for (int i = 0; i < numScenes; ++i)
        {
            std::swap (scenes[(size_t) i].sample, prepared.scenes[(size_t) i]);
            if (prepared.replaceSteps[(size_t) i])
                scenes[(size_t) i].steps.swapWith (prepared.steps[(size_t) i]);
        }
        sampler.auditionSample = scenes[0].sample;
        auditionPlaying = false;
        sampler.stopAllVoices();
    }

    const auto& file = prepared.file;
    const auto policy = prepared.policy;
    if (policy == freshBank)
        activePattern.store (0);

    sampleFileName = file.getFileName();
    sampleFilePath = file.getFullPathName();
    sampleMissing.store (false);

    const int active = juce::jlimit (0, numScenes - 1, activePattern.load());
    DalkoSampleData::Ptr activeData = scenes[(size_t) active].sample;
    uiSliceCount.store (activeData != nullptr ? activeData->sliceStarts.size() : 0);
    rebuildWaveformThumb (activeData);
    ++slicingVersion;
}
