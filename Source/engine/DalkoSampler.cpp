#include "engine/DalkoSampler.h"
#include "engine/SimdLanes.h"
#include <algorithm>
#include <cmath>

void DalkoSampler::prepareToPlay (double sampleRate, int)
{
    hostSampleRate = std::max (sampleRate, 1.0);
    wideReads = SimdLanes::useAvx2();

    // 30 ms grains, even so that two grains at half a grain's hop tile exactly.
    auto g = static_cast<int> (std::lround (hostSampleRate * 0.03));
    if (g < 257)
        g = 256;

    grainSize = g & ~1;
    hopSize = g >> 1;

    // Hann window at half-sample offsets: symmetric, and it sums to exactly one
    // with itself shifted by half its length, so grains need no normalisation.
    grainWindow.resize (static_cast<size_t> (grainSize));
    for (int i = 0; i < grainSize; ++i)
        grainWindow[(size_t) i] = 0.5f * (1.0f - std::cos (6.2831855f * ((float) i + 0.5f) / (float) grainSize));

    stopAllVoices();

    for (auto& v : voices)
    {
        v.ringLeft.assign ((size_t) grainSize, 0.0f);
        v.ringRight.assign ((size_t) grainSize, 0.0f);
        v.ringSize = grainSize;
    }
}

void DalkoSampler::triggerSlice (const DalkoSampleData::Ptr& data, int sliceIndex, float gain, double rate,
                                 bool pitchPreserve, double semitones, bool reverse, double attackMs,
                                 double releaseMs, int delaySamples, SliceVoice::Origin origin, double offsetSamples)
{
    if (data == nullptr || data->source == nullptr || sliceIndex < 0 || sliceIndex >= data->sliceStarts.size())
        return;

    // A free voice if there is one, else the oldest (the lowest index on a tie).
    SliceVoice* voice = nullptr;

    for (auto& v : voices)
    {
        if (! v.active)
        {
            voice = &v;
            break;
        }
    }

    if (voice == nullptr)
    {
        voice = &voices[0];
        for (auto& v : voices)
            if (v.order < voice->order)
                voice = &v;
    }

    const auto& source = *data->source;
    const auto ratio = std::pow (2.0, semitones / 12.0);
    const auto srRatio = source.sampleRate / hostSampleRate;
    ++triggerCounter;

    auto& v = *voice;
    v.sample = data;
    v.gain = gain;
    v.reverse = reverse;
    v.attackSamples = std::max (attackMs * 0.001 * hostSampleRate, 1.0);
    v.releaseSamples = std::max (releaseMs * 0.001 * hostSampleRate, 1.0);
    v.delaySamples = std::max (delaySamples, 0);
    v.order = triggerCounter;
    v.attackLevel = 0.0;
    v.startSample = data->sliceStarts.getUnchecked (sliceIndex);
    v.endSample = sliceIndex + 1 < data->sliceStarts.size() ? data->sliceStarts.getUnchecked (sliceIndex + 1)
                                                            : source.buffer.getNumSamples();
    v.active = v.endSample > v.startSample;
    v.fading = false;
    v.fadeLevel = 1.0;
    v.wideReads = wideReads;
    v.clearRenderAhead();

    if (! pitchPreserve)
    {
        v.mode = 0;
        v.increment = std::max (ratio * rate * srRatio, 1e-6);
        const auto off = juce::jlimit (0.0, (double) std::max (v.endSample - v.startSample, 0), offsetSamples);
        v.position = reverse ? (v.endSample - 1) - off : v.startSample + off;
    }
    else
    {
        v.mode = 1;
        v.grainSettings = this;
        v.grainStep = ratio * srRatio;
        v.sliceLength = v.endSample - v.startSample;
        const auto off = juce::jlimit (0.0, std::max (v.sliceLength, 0.0), offsetSamples);
        v.outLength = (v.sliceLength - off) / std::max (srRatio * rate, 1e-9);
        v.naturalHop = srRatio * hopSize;

        // The slice's first 12 ms (its transient) play at their own speed; the
        // rest of the slice is stretched over the rest of the output time.
        const auto keep = source.sampleRate * 0.012;
        const auto keepOut = keep / std::max (srRatio, 1e-9);

        if (! reverse && keep > 0.0 && v.sliceLength - keep > 0.0 && hopSize <= v.outLength - keepOut && off == 0.0)
        {
            v.keepLength = keep;
            v.stretchHop = (v.sliceLength - keep) * hopSize / (v.outLength - keepOut);
        }
        else
        {
            v.keepLength = 0.0;
            v.stretchHop = rate * srRatio * hopSize;
        }

        v.readPos = off;
        v.outPos = 0.0;
        v.ringPos = 0;
        v.grainCountdown = 0;
        v.grainsPending = true;
        v.firstGrain = true;
        std::fill (v.ringLeft.begin(), v.ringLeft.end(), 0.0f);
        std::fill (v.ringRight.begin(), v.ringRight.end(), 0.0f);

        // Rings are only sized by prepareToPlay; without them a grain voice cannot sound.
        if (v.ringSize < grainSize)
            v.active = false;
    }

    v.origin = origin;
}

void DalkoSampler::stopSequencerVoices (float)
{
    const auto step = 1.0 / std::max (0.008 * hostSampleRate, 1.0);

    for (auto& v : voices)
    {
        if (v.active && v.origin == SliceVoice::Origin::sequencer)
        {
            v.fading = true;
            v.fadeLevel = 1.0;
            v.fadeStep = step;
        }
    }
}

void DalkoSampler::stopAllVoices()
{
    for (auto& v : voices)
        v.stop();
}

std::pair<float, float> DalkoSampler::renderNextSample()
{
    float left = 0.0f, right = 0.0f;

    for (auto& v : voices)
    {
        if (! v.active)
            continue;

        const auto out = v.renderNextSample();
        left += out.first;
        right += out.second;
    }

    return { left, right };
}

void DalkoSampler::renderBlock (float* left, float* right, int n) noexcept
{
    // A voice that sounds nothing at a sample adds nothing; the per-sample
    // path adds 0.0f there instead, which changes no sum (a sum that starts
    // at +0.0f is never -0.0f), so both give the same bits.
    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);

    for (auto& v : voices)
        if (v.active)
            v.renderAdding (left, right, n);
}

bool DalkoSampler::isSounding() const noexcept
{
    for (const auto& v : voices)
        if (v.active)
            return true;

    return false;
}
