#include "engine/LoopFiles.h"

#include <cstring>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

juce::int64 LoopFiles::maxFrames (double sampleRate) noexcept
{
    const double rate = sampleRate > 0.0 ? juce::jmin (sampleRate, maxCountedRate) : 44100.0;
    return (juce::int64) (rate * maxLoopSeconds);
}

bool LoopFiles::isRegularFile (const juce::File& file)
{
   #if JUCE_WINDOWS
    return file.existsAsFile();
   #else
    struct stat info;
    return file != juce::File()
        && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #endif
}

bool LoopFiles::hasUtf8Path (const juce::File& file)
{
    const auto* bytes = file.getFullPathName().toRawUTF8();
    return juce::CharPointer_UTF8::isValidString (bytes, (int) std::strlen (bytes));
}

void LoopFiles::zeroNonFinite (float* samples, int n) noexcept
{
    // On the bits, so that it vectorises and no fast-math setting drops it.
    for (int i = 0; i < n; ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        if ((bits & 0x7f800000u) == 0x7f800000u)
            samples[i] = 0.0f;
    }
}

namespace
{
    /** Where a FLAC stream's 36-bit total sample count starts, or -1: the
        stream information is the first metadata block after "fLaC", which
        may follow an ID3v2 tag. */
    juce::int64 flacLengthOffsetOf (juce::InputStream& in)
    {
        juce::uint8 head[10] = {};
        if (in.read (head, sizeof (head)) != (int) sizeof (head))
            return -1;

        juce::int64 start = 0;
        if (std::memcmp (head, "ID3", 3) == 0)
        {
            const juce::int64 size = ((head[6] & 0x7f) << 21) | ((head[7] & 0x7f) << 14)
                                   | ((head[8] & 0x7f) << 7) | (head[9] & 0x7f);
            start = 10 + size + ((head[5] & 0x10) != 0 ? 10 : 0);
            if (! in.setPosition (start) || in.read (head, 5) != 5)
                return -1;
        }

        // "fLaC", then a block header whose type (low seven bits) is 0.
        if (std::memcmp (head, "fLaC", 4) != 0 || (head[4] & 0x7f) != 0)
            return -1;

        return start + 21;
    }
}

bool LoopFiles::wavChannelsWithinLimit (juce::InputStream& in)
{
    const auto start = in.getPosition();
    char riff[12] = {};
    bool within = true;

    if (in.read (riff, 12) == 12 && (std::memcmp (riff, "RIFF", 4) == 0 || std::memcmp (riff, "RF64", 4) == 0)
        && std::memcmp (riff + 8, "WAVE", 4) == 0)
    {
        // Every chunk to the end, as JUCE's reader takes every format chunk it meets.
        const auto total = in.getTotalLength();
        for (auto position = in.getPosition(); within && position + 8 <= total;)
        {
            char id[4];
            if (in.read (id, 4) != 4)
                break;
            const auto size = (juce::uint32) in.readInt();

            if (std::memcmp (id, "fmt ", 4) == 0 && size >= 4)
            {
                in.readShort();
                within = (juce::uint16) in.readShort() <= maxChannels;
            }

            position += 8 + (juce::int64) size + (size & 1);
            if (! in.setPosition (position))
                break;
        }
    }

    in.setPosition (start);
    return within;
}

LoopFiles::WatchedStream::WatchedStream (std::unique_ptr<juce::FileInputStream> s, bool hideFlacLength)
    : source (std::move (s))
{
    if (hideFlacLength)
    {
        flacLengthOffset = flacLengthOffsetOf (*source);
        source->setPosition (0);
    }
}

void LoopFiles::WatchedStream::arm() noexcept
{
    firstPosition = -1;
    pastEnd = false;
}

int LoopFiles::WatchedStream::read (void* destBuffer, int maxBytesToRead)
{
    const auto start = source->getPosition();
    const int got = source->read (destBuffer, maxBytesToRead);

    if (got <= 0 && maxBytesToRead > 0)
        pastEnd = true;

    // The total's low nibble of its first byte, then four whole bytes.
    if (flacLengthOffset >= 0 && got > 0)
    {
        auto* bytes = static_cast<juce::uint8*> (destBuffer);
        for (juce::int64 i = juce::jmax (start, flacLengthOffset); i < juce::jmin (start + got, flacLengthOffset + 5); ++i)
            bytes[i - start] = (juce::uint8) (i == flacLengthOffset ? bytes[i - start] & 0xf0 : 0);
    }

    return got;
}

bool LoopFiles::WatchedStream::setPosition (juce::int64 newPosition)
{
    if (firstPosition < 0)
        firstPosition = newPosition;

    return source->setPosition (newPosition);
}

LoopFiles::Opened LoopFiles::open (juce::AudioFormatManager& formats, const juce::File& file, bool hideFlacLength)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        auto in = file.createInputStream();
        if (in == nullptr)
            continue;

        // JUCE's WAV reader lays out every channel of a format chunk while it
        // opens the file, past what its channel types can name beyond 128.
        if (format->getFormatName() == "WAV file" && ! wavChannelsWithinLimit (*in))
            continue;

        auto* stream = new WatchedStream (std::move (in), hideFlacLength);
        // The format deletes the stream when it makes no reader of it.
        if (auto* reader = format->createReaderFor (stream, true))
            return { std::unique_ptr<juce::AudioFormatReader> (reader), format, stream };
    }

    return {};
}
