#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace dalko::test
{
    /** A temporary folder, deleted with everything in it at the end of the scope.
        Its name is unique across processes: tests run in parallel. */
    struct TempFolder
    {
        TempFolder()
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("dalko-fixtures-" + juce::Uuid().toString()))
        {
            folder.createDirectory();
        }

        ~TempFolder() { folder.deleteRecursively(); }

        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

        juce::File folder;
    };

    /** Sample value of channel ch at index i. */
    using SignalFunction = std::function<float (int ch, int i)>;

    /** Clicks every `spacing` samples decaying over a few hundred samples: a
        loop with clear onsets for transient slicing. */
    inline SignalFunction clickTrain (int spacing)
    {
        return [spacing] (int ch, int i)
        {
            const int t = i % spacing;
            const float env = t < 400 ? 1.0f - (float) t / 400.0f : 0.0f;
            const float tone = std::sin ((float) i * 0.05f * (float) (ch + 1));
            return 0.8f * env * tone;
        };
    }

    /** Writes a file with one of JUCE's writers; format is e.g. WavAudioFormat. */
    template <typename Format>
    inline bool writeAudio (const juce::File& file, int channels, int length, double rate,
                            int bits, const SignalFunction& signal)
    {
        file.deleteFile();
        Format format;
        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now

        juce::AudioBuffer<float> buffer (channels, juce::jmax (length, 1));
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                buffer.setSample (ch, i, signal (ch, i));

        return length == 0 || writer->writeFromAudioSampleBuffer (buffer, 0, length);
    }

    inline bool writeWav (const juce::File& file, int channels, int length, double rate = 44100.0,
                          int bits = 16, const SignalFunction& signal = clickTrain (5512))
    {
        return writeAudio<juce::WavAudioFormat> (file, channels, length, rate, bits, signal);
    }

    /** Keeps the first `bytes` bytes of a file. */
    inline void truncateFile (const juce::File& file, juce::int64 bytes)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        data.setSize ((size_t) juce::jmin ((juce::int64) data.getSize(), bytes));
        file.replaceWithData (data.getData(), data.getSize());
    }

    /** Overwrites `count` bytes from `offset` with a repeating garbage pattern. */
    inline void damageFile (const juce::File& file, juce::int64 offset, juce::int64 count)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        auto* bytes = static_cast<juce::uint8*> (data.getData());
        for (juce::int64 i = offset; i < offset + count && i < (juce::int64) data.getSize(); ++i)
            bytes[i] = (juce::uint8) (0xa5 ^ (i * 37));
        file.replaceWithData (data.getData(), data.getSize());
    }
}
