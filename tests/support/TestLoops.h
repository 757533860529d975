#pragma once

#include "PluginProcessor.h"

#include <vector>

/** Hand-made loops for sequencing tests, so a sounding step can be identified
    by what it plays. */
namespace dalko::test
{
    /** Amplitude of the click that opens slice k of a click loop with base b. */
    inline float clickValue (int k, int base = 0) { return (float) (base + k + 1) / 256.0f; }

    /** A loop of equal slices, each silent except for one click at its start
        whose height names the slice (clickValue). */
    inline DalkoSampleData::Ptr makeClickLoop (int numSlices, int sliceLength, double sampleRate,
                                               int bars = 1, double bpm = 120.0, int base = 0, int channels = 1)
    {
        SharedAudioSource::Ptr source (new SharedAudioSource());
        source->sampleRate = sampleRate;
        source->buffer.setSize (channels, numSlices * sliceLength);
        source->buffer.clear();

        DalkoSampleData::Ptr data (new DalkoSampleData());
        data->source = source;
        for (int k = 0; k < numSlices; ++k)
        {
            for (int ch = 0; ch < channels; ++ch)
                source->buffer.setSample (ch, k * sliceLength, clickValue (k, base) * (ch == 0 ? 1.0f : -0.5f));
            data->sliceStarts.add (k * sliceLength);
            data->sliceScores.add (1.0f);
        }
        data->bars = bars;
        data->bpm = bpm;
        return data;
    }

    /** A loop whose sample j holds (j + 1) / length: what a voice plays names
        the file position it reads. Linear, so interpolation reproduces it. */
    inline DalkoSampleData::Ptr makeRampLoop (const juce::Array<int>& sliceStarts, int length, double sampleRate,
                                              int bars = 1, double bpm = 120.0)
    {
        SharedAudioSource::Ptr source (new SharedAudioSource());
        source->sampleRate = sampleRate;
        source->buffer.setSize (1, length);
        for (int j = 0; j < length; ++j)
            source->buffer.setSample (0, j, (float) (j + 1) / (float) length);

        DalkoSampleData::Ptr data (new DalkoSampleData());
        data->source = source;
        data->sliceStarts = sliceStarts;
        for (int k = 0; k < sliceStarts.size(); ++k)
            data->sliceScores.add (1.0f);
        data->bars = bars;
        data->bpm = bpm;
        return data;
    }

    inline juce::Array<int> sliceOrder (int numSteps)
    {
        juce::Array<int> steps;
        for (int k = 0; k < numSteps; ++k)
            steps.add (k);
        return steps;
    }

    /** Gives a scene its data and steps, with playback settings that keep a
        click a click: plain playback, no attack ramp. */
    inline void installScene (DalkoAudioProcessor& p, int scene, DalkoSampleData::Ptr data, const juce::Array<int>& steps)
    {
        auto& s = p.scenes[(size_t) scene];
        s.sample = std::move (data);
        s.steps = steps;
        s.pitchPreserve = false;
        s.attack = 0.0f;
        s.release = 0.0f;
        s.pitch = 0.0f;
        s.reverse = false;
        s.chance = 1.0f;
    }

    inline void setParameter (DalkoAudioProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    struct Click
    {
        int sample;
        float value;
        bool operator== (const Click& o) const { return sample == o.sample && std::abs (value - o.value) < 1e-5f; }
    };

    /** Every sample of a channel whose magnitude exceeds threshold. */
    inline std::vector<Click> findClicks (const juce::AudioBuffer<float>& buffer, int channel = 0, float threshold = 1e-4f)
    {
        std::vector<Click> clicks;
        const auto* data = buffer.getReadPointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs (data[i]) > threshold)
                clicks.push_back ({ i, data[i] });
        return clicks;
    }

    inline std::ostream& operator<< (std::ostream& os, const Click& c)
    {
        return os << "{" << c.sample << ", " << c.value << " (slice " << c.value * 256.0f - 1.0f << ")}";
    }
}
