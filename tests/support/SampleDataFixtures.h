#pragma once

#include "engine/PatternScene.h"
#include <functional>
#include <initializer_list>

namespace dalko::test
{
    /** A decoded loop whose sample i of channel c is fill (c, i). */
    inline SharedAudioSource::Ptr makeSource (int numChannels, int numSamples, double sampleRate,
                                              const std::function<float (int, int)>& fill)
    {
        SharedAudioSource::Ptr source (new SharedAudioSource());
        source->buffer.setSize (numChannels, numSamples);
        source->sampleRate = sampleRate;

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                source->buffer.setSample (c, i, fill (c, i));

        return source;
    }

    /** Slicing data over source with the given slice starts. */
    inline DalkoSampleData::Ptr makeData (SharedAudioSource::Ptr source, std::initializer_list<int> starts)
    {
        DalkoSampleData::Ptr data (new DalkoSampleData());
        data->source = std::move (source);

        for (auto s : starts)
        {
            data->sliceStarts.add (s);
            data->sliceScores.add (1.0f);
        }

        return data;
    }
}
