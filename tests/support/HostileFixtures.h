#pragma once

#include "support/AudioFixtures.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sys/mman.h>
#include <string>
#include <vector>

/** Small crafted files of the kinds an attacker would send: headers that
    lie about their length or channel count, float data holding NaN and
    infinities. Each is a few bytes to a few kilobytes, written by the test
    that uses it. Also the process's peak memory, to show what reading one
    cost. Linux only (/proc). */
namespace dalko::test::hostile
{
    /** A state block around the text, framed as JUCE's copyXmlToBinary
        frames it ("VC2!", the length with its terminator, the text). */
    inline juce::MemoryBlock stateBlock (const std::string& text)
    {
        juce::MemoryBlock b;
        b.append ("VC2!", 4);
        const auto length = (juce::uint32) text.size() + 1;
        b.append (&length, 4);
        b.append (text.c_str(), length);
        return b;
    }

    /** False in a sanitizer build, whose shadow memory, quarantine and
        slower code make time and peak memory say nothing about the code. */
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    constexpr bool measuringCosts = false;
   #elif defined (__has_feature)
    #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (undefined_behavior_sanitizer)
    constexpr bool measuringCosts = false;
    #else
    constexpr bool measuringCosts = true;
    #endif
   #else
    constexpr bool measuringCosts = true;
   #endif

    using Bytes = std::vector<std::uint8_t>;

    inline void putLE (Bytes& b, std::uint64_t v, int n) { for (int i = 0; i < n; ++i) b.push_back ((std::uint8_t) (v >> (8 * i))); }
    inline void putBE (Bytes& b, std::uint64_t v, int n) { for (int i = n; --i >= 0;) b.push_back ((std::uint8_t) (v >> (8 * i))); }
    inline void putText (Bytes& b, const char* s) { for (; *s != 0; ++s) b.push_back ((std::uint8_t) *s); }

    /** A WAV file: format 1 (PCM) or 3 (float), its data chunk claiming
        dataBytes, followed by the given payload (which may be shorter). */
    inline Bytes wav (int format, int channels, int bits, std::uint32_t rate, std::uint32_t dataBytes, const Bytes& payload)
    {
        Bytes b;
        const int frameBytes = channels * bits / 8;
        putText (b, "RIFF");
        putLE (b, 36 + payload.size(), 4);
        putText (b, "WAVEfmt ");
        putLE (b, 16, 4);
        putLE (b, (std::uint64_t) format, 2);
        putLE (b, (std::uint64_t) channels, 2);
        putLE (b, rate, 4);
        putLE (b, (std::uint64_t) rate * (std::uint64_t) frameBytes, 4);
        putLE (b, (std::uint64_t) frameBytes, 2);
        putLE (b, (std::uint64_t) bits, 2);
        putText (b, "data");
        putLE (b, dataBytes, 4);
        b.insert (b.end(), payload.begin(), payload.end());
        return b;
    }

    /** An AIFF file at 44.1 kHz whose COMM chunk claims `frames` and whose
        SSND chunk claims ssndBytes, followed by the payload. */
    inline Bytes aiff (int channels, int bits, std::uint32_t frames, std::uint32_t ssndBytes, const Bytes& payload)
    {
        Bytes b;
        putText (b, "FORM");
        putBE (b, 4 + 26 + 16 + payload.size(), 4);
        putText (b, "AIFFCOMM");
        putBE (b, 18, 4);
        putBE (b, (std::uint64_t) channels, 2);
        putBE (b, frames, 4);
        putBE (b, (std::uint64_t) bits, 2);
        const std::uint8_t rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
        b.insert (b.end(), rate44100, rate44100 + 10);
        putText (b, "SSND");
        putBE (b, ssndBytes, 4);
        putBE (b, 0, 4);
        putBE (b, 0, 4);
        b.insert (b.end(), payload.begin(), payload.end());
        return b;
    }

    /** Float samples as a WAV payload. */
    inline Bytes floats (const std::vector<float>& values)
    {
        Bytes b (values.size() * 4);
        std::memcpy (b.data(), values.data(), b.size());
        return b;
    }

    inline bool writeBytes (const juce::File& file, const Bytes& bytes)
    {
        return file.replaceWithData (bytes.data(), bytes.size());
    }

    /** A FLAC file of `frames` frames of clicks as JUCE writes it, its stream
        information then claiming `claimed` frames. */
    inline bool flacClaiming (const juce::File& file, int frames, std::uint64_t claimed)
    {
        if (! writeAudio<juce::FlacAudioFormat> (file, 1, frames, 44100.0, 16, clickTrain (50)))
            return false;

        juce::MemoryBlock data;
        file.loadFileAsData (data);
        auto* b = static_cast<std::uint8_t*> (data.getData());
        if (data.getSize() < 26 || std::memcmp (b, "fLaC", 4) != 0)
            return false;

        b[21] = (std::uint8_t) ((b[21] & 0xf0) | ((claimed >> 32) & 0x0f));
        for (int i = 0; i < 4; ++i)
            b[22 + i] = (std::uint8_t) (claimed >> (8 * (3 - i)));
        return file.replaceWithData (data.getData(), data.getSize());
    }

    /** Ogg's page checksum: CRC-32 with polynomial 0x04c11db7, not reflected, starting at 0. */
    inline std::uint32_t oggCrc (const std::uint8_t* data, size_t size)
    {
        std::uint32_t crc = 0;
        for (size_t i = 0; i < size; ++i)
        {
            crc ^= (std::uint32_t) data[i] << 24;
            for (int k = 0; k < 8; ++k)
                crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        }
        return crc;
    }

    /** An Ogg Vorbis file of `frames` frames of noise as JUCE writes it, its
        last page then claiming `claimed` frames (checksum mended). */
    inline bool oggClaiming (const juce::File& file, int frames, std::uint64_t claimed)
    {
        const auto noise = [] (int, int i) { return (float) ((i * 7919) % 2001 - 1000) / 1200.0f; };
        if (! writeAudio<juce::OggVorbisAudioFormat> (file, 1, frames, 44100.0, 16, noise))
            return false;

        juce::MemoryBlock data;
        file.loadFileAsData (data);
        auto* b = static_cast<std::uint8_t*> (data.getData());
        const auto size = data.getSize();

        size_t last = size;
        for (size_t i = 0; i + 27 <= size; ++i)
            if (std::memcmp (b + i, "OggS", 4) == 0)
                last = i;
        if (last == size)
            return false;

        for (int i = 0; i < 8; ++i)
            b[last + 6 + (size_t) i] = (std::uint8_t) (claimed >> (8 * i));
        std::memset (b + last + 22, 0, 4);
        const auto crc = oggCrc (b + last, size - last);
        for (int i = 0; i < 4; ++i)
            b[last + 22 + (size_t) i] = (std::uint8_t) (crc >> (8 * i));
        return file.replaceWithData (data.getData(), data.getSize());
    }

    /** The process's peak resident memory in kB (VmHWM). */
    inline long peakKb()
    {
        std::ifstream status ("/proc/self/status");
        std::string line;
        while (std::getline (status, line))
            if (line.rfind ("VmHWM:", 0) == 0)
                return std::stol (line.substr (6));
        return -1;
    }

    /** Starts a new peak: VmHWM falls back to the present resident size. */
    inline void resetPeak()
    {
        std::ofstream ("/proc/self/clear_refs") << "5";
    }

    /** True when resetPeak and peakKb see 16 MB touched after a reset, so a
        growth they report as small really was. Fresh pages from the system,
        which no earlier allocation of the process may have left behind. */
    inline bool peakMeasurementWorks()
    {
        constexpr size_t size = 16 << 20;
        resetPeak();
        const auto before = peakKb();
        auto* pages = static_cast<volatile char*> (::mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (pages == MAP_FAILED)
            return false;
        for (size_t i = 0; i < size; i += 4096)
            pages[i] = 1;
        const auto grown = peakKb() - before;
        ::munmap ((void*) pages, size);
        return before > 0 && grown >= 12 * 1024;
    }
}
