#include "PluginProcessor.h"
#include "engine/FourPointInterpolation.h"

void DalkoAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate;
    sampler.prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    // No pattern hand-over in the first block after a (re)preparation, and
    // the host's transport is read afresh.
    lastBlockPattern = -1;
    hostTransport.reset();
}

std::pair<float, float> DalkoAudioProcessor::renderAuditionSample()
{
    if (! auditionPlaying)
        return { 0.0f, 0.0f };

    auto* data = sampler.auditionSample.get();
    auto* source = data != nullptr ? data->source.get() : nullptr;
    const auto n = source != nullptr ? source->buffer.getNumSamples() : 0;

    if (auditionPos >= n)
    {
        auditionPlaying = false;
        return { 0.0f, 0.0f };
    }

    float l, r;
    FourPointInterpolation::StereoSource (*source).read (auditionPos, l, r);

    // 3 ms ramps at both ends, so the whole file starts and stops without a click.
    const auto ramp = std::max (sampler.hostSampleRate * 0.003, 1.0);
    const auto left = n - auditionPos;
    const auto g = auditionPos < ramp ? auditionPos / ramp : (ramp > left ? left / ramp : 1.0);

    // The gain is a double: scale in double and round once.
    auditionPos += auditionIncrement;
    return { (float) ((double) l * g), (float) ((double) r * g) };
}
