#include "PluginProcessor.h"

void DalkoAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate;
    sampler.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    sampler.stopAllVoices();
}

std::pair<float, float> DalkoAudioProcessor::renderAuditionSample()
{
    return { 0.0f, 0.0f };
}
