#pragma once

#include "engine/PatternScene.h"
#include <cstdint>
#include <utility>
#include <vector>

class DalkoSampler;

/** One voice of the slice sampler: plays one slice of one pattern's data
    once, forwards or backwards, then falls silent.

    Plain mode resamples the slice (pitch and duration change together); grain
    mode rebuilds it from overlapping Hann-windowed grains so that pitch and
    duration are independent. The sampler sets the fields at a trigger; the
    voice only renders. Audio thread, except that the sampler's prepareToPlay
    sizes the rings while no audio callback runs. */
struct SliceVoice
{
    /** Who started the voice: sequenced voices fade together, MIDI voices play out. */
    enum class Origin : std::int32_t
    {
        sequencer = 0,
        midi = 1
    };

    DalkoSampleData::Ptr sample;
    std::int32_t mode = 0; // 0 = plain, 1 = grain
    Origin origin = Origin::midi;
    bool active = false;
    bool reverse = false;
    int startSample = 0;
    int endSample = 0;
    int delaySamples = 0;
    float gain = 1.0f;
    double attackSamples = 1.0;
    double releaseSamples = 1.0;
    double attackLevel = 0.0;
    juce::int64 order = 0;
    bool fading = false;
    double fadeLevel = 1.0;
    double fadeStep = 0.0;
    double position = 0.0;
    double increment = 1.0;
    const DalkoSampler* grainSettings = nullptr;
    std::vector<float> ringLeft;
    std::vector<float> ringRight;
    int ringSize = 0;
    int ringPos = 0;
    int grainCountdown = 0;
    double readPos = 0.0;
    double sliceLength = 0.0;
    double grainStep = 1.0;
    double outPos = 0.0;
    double outLength = 0.0;
    double naturalHop = 1.0;
    double stretchHop = 1.0;
    double keepLength = 0.0;
    bool grainsPending = false;
    bool firstGrain = true;

    /** Advances the voice by one output sample and returns its (left, right)
        contribution, including the stop fade. Call only while active. */
    std::pair<float, float> renderNextSample() noexcept;

    /** Frees the voice at once, without a fade. */
    void stop() noexcept;

private:
    /** One sample of either mode, before the stop fade; sets ended when the
        voice is finished after (or instead of) this sample. */
    std::pair<float, float> renderPlain (bool& ended) noexcept;
    std::pair<float, float> renderGrain (bool& ended) noexcept;

    /** Overlap-adds one grain into the rings at the current output cell. */
    void readGrain (const SharedAudioSource& source) noexcept;

    /** Attack ramp step, then the voice's level for a release ramp at remaining output samples. */
    float envelope (double remaining) noexcept;
};
