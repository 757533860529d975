#pragma once

#include "engine/PatternScene.h"
#include <utility>

/** One voice of the slice sampler. */
struct SliceVoice
{
    /** Who started the voice: sequenced voices fade together, MIDI voices play out. */
    enum class Origin { sequencer, midi };
};

/** The sixteen-voice slice sampler. Audio thread, except prepare. */
class DalkoSampler
{
public:
    void prepare (double sampleRate, int maximumBlockSize);

    void triggerSlice (const DalkoSampleData::Ptr& sample, int sliceIndex, float gain, double rate,
                       bool pitchPreserve, double semitones, bool reverse, double attackMs, double releaseMs,
                       int delaySamples, SliceVoice::Origin origin, double offsetSamples);

    void stopSequencerVoices (float);
    void stopAllVoices();
    std::pair<float, float> renderNextSample();
};
