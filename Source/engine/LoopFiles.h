#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** What a loop file must be before the loader believes it, and the reading
    that finds out. A loop comes from outside (a drop, a chooser, a saved
    project or a preset naming it), so nothing its header claims is taken on
    trust: not that it is a file one can read to its end, nor its channel
    count, nor its length. Message thread (the loader's helpers open files of
    their own). */
namespace LoopFiles
{
    /** The voices play the first two channels (the slicer listens to all);
        files with a few more (surround stems) still load as they did.
        Far more than any real file, far below the 2,881 16-bit channels at
        which JUCE's PCM readers never finish a read (one frame then no
        longer fits their buffer). */
    constexpr int maxChannels = 64;

    /** The longest sample a reader can hand out (JUCE takes wider claims as a
        frame size in bytes, which its PCM readers never finish reading). */
    constexpr int maxBitsPerSample = 64;

    /** The longest loop loaded: a drum loop is seconds long, so half an hour
        leaves every real use free, while a header claiming more is refused. */
    constexpr double maxLoopSeconds = 30.0 * 60.0;

    /** The rate maxLoopSeconds is counted at when a header claims more (a
        rate is just as much a claim): eight times the usual 48 kHz. */
    constexpr double maxCountedRate = 384000.0;

    /** A file cut short keeps the length its header claims, the missing end
        silent, when that silence is at most this many samples over all
        channels (8 MB of floats). A header claiming more than its data holds
        beyond that is not believed: the loop is what the data holds. */
    constexpr juce::int64 maxUnbackedSamples = juce::int64 (1) << 21;

    /** The most frames a loop at this rate (as the reader reports it; 0 and
        below count as 44.1 kHz) may have. */
    juce::int64 maxFrames (double sampleRate) noexcept;

    /** True for a regular file (following links): not a folder, FIFO, socket
        or device, whose open or read could block or never end. */
    bool isRegularFile (const juce::File& file);

    /** True when the path's bytes are valid UTF-8. JUCE on Linux keeps a file
        name's bytes as they are in a juce::String, which must hold UTF-8: a
        name in another encoding could not be saved in a project or preset and
        found again (the XML writer turns it into other characters). */
    bool hasUtf8Path (const juce::File& file);

    /** False when a RIFF or RF64 WAVE stream holds a format chunk of more than
        maxChannels channels; reads the chunk headers only and leaves the
        stream where it found it. */
    bool wavChannelsWithinLimit (juce::InputStream& in);

    /** Sets every NaN or infinite value of the n samples to 0. */
    void zeroNonFinite (float* samples, int n) noexcept;

    /** A file input stream that tells the loader what the reader did with
        it: the position of its first repositioning since arm() (for a PCM
        reader, where it looks for a frame), and whether a read came back
        empty (a decoder that asked for more data than the file has). For a
        FLAC file it can also hide the stream's claimed length, which makes
        JUCE's reader count the frames the stream really holds. */
    class WatchedStream final : public juce::InputStream
    {
    public:
        WatchedStream (std::unique_ptr<juce::FileInputStream> source, bool hideFlacLength);

        /** Forgets the positions and the end seen so far. */
        void arm() noexcept;

        juce::int64 firstPositionSinceArm() const noexcept { return firstPosition; }
        bool readPastEnd() const noexcept { return pastEnd; }

        /** False when hideFlacLength was asked for but the stream holds no
            FLAC stream information where one must be. */
        bool flacLengthHidden() const noexcept { return flacLengthOffset >= 0; }

        juce::int64 getTotalLength() override { return source->getTotalLength(); }
        bool isExhausted() override { return source->isExhausted(); }
        int read (void* destBuffer, int maxBytesToRead) override;
        juce::int64 getPosition() override { return source->getPosition(); }
        bool setPosition (juce::int64 newPosition) override;

    private:
        std::unique_ptr<juce::FileInputStream> source;
        juce::int64 firstPosition = -1;
        bool pastEnd = false;
        juce::int64 flacLengthOffset = -1;   ///< first byte of the 36-bit total, -1 when not hidden
    };

    /** A reader for the file: the formats in their registration order, the
        first that takes the file's extension and opens it (as JUCE's
        AudioFormatManager does), reading through a WatchedStream. Null when
        none does. */
    struct Opened
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::AudioFormat* format = nullptr;
        WatchedStream* stream = nullptr;   ///< owned by the reader
    };

    Opened open (juce::AudioFormatManager& formats, const juce::File& file, bool hideFlacLength = false);
}
