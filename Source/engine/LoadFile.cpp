#include "PluginProcessor.h"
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
            }
        });
    }
}

DalkoAudioProcessor::LoadResult DalkoAudioProcessor::loadFile (const juce::File& file, BankPolicy policy)
{
    if (! file.existsAsFile())
    {
        sampleFileName = file.getFileName();
        sampleFilePath = file.getFullPathName();
        sampleMissing.store (true);
        return LoadResult::missing;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr)
        return LoadResult::unreadable;

    // A length beyond what a buffer can index is treated as unreadable
    // rather than cut down to its low 32 bits.
    const auto reportedLength = reader->lengthInSamples;
    const int numChannels = (int) reader->numChannels;
    if (numChannels < 1 || reportedLength < 1 || reportedLength > std::numeric_limits<int>::max())
        return LoadResult::unreadable;
    const int length = (int) reportedLength;

    auto* piecewise = piecewiseFormatOf (*reader, formatManager);

    SharedAudioSource::Ptr source;
    try
    {
        source = new SharedAudioSource();
        // Cleared (piece by piece when read so), so samples a reader fails to
        // deliver are silence, not whatever the heap held.
        source->buffer.setSize (numChannels, length, false, piecewise == nullptr, false);
    }
    catch (const std::bad_alloc&)
    {
        return LoadResult::unreadable;
    }

    // The outcome of the read is ignored: the load completes with the samples
    // the reader delivered.
    if (piecewise != nullptr)
        readPiecewise (*reader, *piecewise, file, source->buffer);
    else
        reader->read (&source->buffer, 0, length, 0, true, true);
    source->sampleRate = reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0;
    reader.reset();

    // Slice every scene before anything is visible to the audio thread.
    std::array<DalkoSampleData::Ptr, numScenes> fresh;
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
    std::array<juce::Array<int>, numScenes> newSteps;
    std::array<bool, numScenes> replaceSteps {};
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

    // After the swaps this holds the previous data, which is then released
    // outside the bracket (freeing a whole decoded loop is not instant).
    std::array<DalkoSampleData::Ptr, numScenes> previous = fresh;

    suspendProcessing (true);
    for (int i = 0; i < numScenes; ++i)
    {
        std::swap (scenes[(size_t) i].sample, previous[(size_t) i]);
        if (replaceSteps[(size_t) i])
            scenes[(size_t) i].steps.swapWith (newSteps[(size_t) i]);
    }
    sampler.auditionSample = scenes[0].sample;
    auditionPlaying = false;
    sampler.stopAllVoices();
    suspendProcessing (false);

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
    return LoadResult::loaded;
}
