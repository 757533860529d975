#pragma once

#include "PluginProcessor.h"

#include <cmath>

/** Test-only door into the processor's private listener and timer, so a test
    can tick the deferred work deterministically instead of waiting for it. */
struct DalkoProcessorTestAccess
{
    static void tick (DalkoAudioProcessor& p)                          { p.timerCallback(); }
    static void notify (DalkoAudioProcessor& p, const juce::String& id) { p.parameterChanged (id, 0.0f); }
    static HostCallGuard& hostCalls (DalkoAudioProcessor& p)           { return p.hostCallGuard; }
};

namespace dalko::test
{
    /** A mono loop of clicks: numClicks evenly spaced decaying bursts over silence. */
    inline SharedAudioSource::Ptr makeClickLoop (int numSamples = 88200, double sampleRate = 44100.0, int numClicks = 8)
    {
        SharedAudioSource::Ptr source = new SharedAudioSource();
        source->sampleRate = sampleRate;
        source->buffer.setSize (1, numSamples);
        source->buffer.clear();

        auto* out = source->buffer.getWritePointer (0);
        const int spacing = numSamples / juce::jmax (numClicks, 1);

        for (int c = 0; c < numClicks; ++c)
            for (int k = 0; k < 400 && c * spacing + k < numSamples; ++k)
                out[c * spacing + k] = 0.9f * std::exp (-(float) k / 80.0f) * ((k % 2) == 0 ? 1.0f : -1.0f);

        return source;
    }

    /** Gives every scene its own data over source with the given slice starts,
        and one step per slice, as a load would. */
    inline void installLoop (DalkoAudioProcessor& p, const SharedAudioSource::Ptr& source, const juce::Array<int>& slices)
    {
        for (auto& scene : p.scenes)
        {
            DalkoSampleData::Ptr data = new DalkoSampleData();
            data->source = source;
            data->sliceStarts = slices;
            data->sliceScores.insertMultiple (0, 0.5f, slices.size());
            scene.sample = data;

            scene.steps.clearQuick();
            for (int k = 0; k < slices.size(); ++k)
                scene.steps.add (k);
        }
    }

    /** Sets a parameter to a plain value from the calling thread, as host automation does. */
    inline void setPlain (DalkoAudioProcessor& p, const juce::String& id, float plainValue)
    {
        auto* parameter = p.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    inline float plain (DalkoAudioProcessor& p, const juce::String& id)
    {
        return p.apvts.getRawParameterValue (id)->load();
    }
}
