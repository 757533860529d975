#pragma once

#include "engine/FourPointInterpolation.h"
#include "engine/PatternScene.h"
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class DalkoSampler;

/** One voice of the slice sampler: plays one slice of one pattern's data
    once, forwards or backwards, then falls silent.

    Plain mode resamples the slice (pitch and duration change together); grain
    mode rebuilds it from overlapping Hann-windowed grains so that pitch and
    duration are independent. The sampler sets the fields at a trigger; the
    voice only renders. The fields its playback advances (position,
    attackLevel, the grain state) run up to one short run ahead of the sample
    being output; what the voice outputs is the same sample for sample. Audio thread, except that the sampler's prepareToPlay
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
    bool wideReads = false; // four-point reads eight at a time (AVX2); same values

    /** Advances the voice by one output sample and returns its (left, right)
        contribution, including the stop fade. Call only while active. */
    std::pair<float, float> renderNextSample() noexcept;

    /** Adds the voice's next n output samples into left and right: exactly
        what n calls of renderNextSample would return, one after the other,
        stopping where the voice ends. Call only while active. */
    void renderAdding (float* left, float* right, int n) noexcept;

    /** Frees the voice at once, without a fade. */
    void stop() noexcept;

    /** Forgets samples computed ahead; the sampler calls it when it (re)starts the voice. */
    void clearRenderAhead() noexcept { aheadCount = aheadPos = 0; aheadEnds = false; }

private:
    /** A voice's own playback (everything but the delay and the stop fade)
        depends only on what its trigger set, so it is computed in short runs,
        in tight loops, and handed out one sample at a time. The fields that
        the run advances (position, attackLevel, the grain state) are then up
        to a run ahead of the sample being output. */
    static constexpr int renderAhead = 32;
    std::array<float, renderAhead> aheadLeft {};
    std::array<float, renderAhead> aheadRight {};
    int aheadCount = 0;
    int aheadPos = 0;
    bool aheadEnds = false; // the voice ends after the run's last sample

    /** Computes the next run of the voice's mode; sets aheadEnds at its end. */
    void renderAheadRun() noexcept;
    void renderPlainRun() noexcept;
    void renderGrainRun() noexcept;

    /** Reads the grain now due, if any is left, and schedules the next one a hop later. */
    void startNextGrain() noexcept;

    /** Overlap-adds one grain into the rings at the current output cell. */
    void readGrain (const SharedAudioSource& source) noexcept;
};

//==============================================================================
// One sample at a time: the reference the block renderer (renderAdding) is
// held to, bit for bit, in the tests; playback renders blocks.
inline std::pair<float, float> SliceVoice::renderNextSample() noexcept
{
    // A delayed start stays silent, and no envelope or fade moves meanwhile.
    if (delaySamples > 0)
    {
        --delaySamples;
        return { 0.0f, 0.0f };
    }

    if (aheadPos >= aheadCount)
        renderAheadRun();

    std::pair<float, float> out { aheadLeft[(size_t) aheadPos], aheadRight[(size_t) aheadPos] };
    ++aheadPos;
    bool ended = aheadEnds && aheadPos >= aheadCount;

    if (fading)
    {
        // The level is a double: scale in double and round once.
        out.first = (float) ((double) out.first * fadeLevel);
        out.second = (float) ((double) out.second * fadeLevel);
        fadeLevel -= fadeStep;

        if (fadeLevel <= 0.0)
        {
            fadeLevel = 0.0;
            ended = true;
        }
    }

    if (ended)
        stop();

    return out;
}
