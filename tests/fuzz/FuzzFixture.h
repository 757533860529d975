#pragma once

// What both fuzz harnesses start from: JUCE up, and a short loop of clicks
// on disk for the processor under test to load.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <memory>

namespace dalko::fuzz
{
    /** Writes a one-channel 16-bit WAV of 4000 samples at 44.1 kHz with a
        burst every 1000 samples, replacing whatever file was there. */
    inline void writeClickLoop (const juce::File& file)
    {
        file.deleteFile();
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        if (writer == nullptr)
            return;
        stream.release();

        juce::AudioBuffer<float> buffer (1, 4000);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, (i % 1000) < 100 ? std::sin ((float) i * 0.2f) : 0.0f);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    /** JUCE is started once and never shut down: libFuzzer exits through
        exit(), after which JUCE's shutdown would run against already
        destroyed statics. */
    inline void start (const juce::File& loop)
    {
        juce::initialiseJuce_GUI();
        writeClickLoop (loop);
    }
}
