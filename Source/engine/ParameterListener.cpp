#include "PluginProcessor.h"

void DalkoAudioProcessor::parameterChanged (const juce::String&, float) {}

int DalkoAudioProcessor::applyParamToScene (const juce::String&, PatternScene&) { return 0; }

bool DalkoAudioProcessor::normalisedValuesDiffer (const juce::RangedAudioParameter& parameter, float a, float b)
{
    return std::abs (parameter.convertTo0to1 (a) - parameter.convertTo0to1 (b)) > 1.0e-4f;
}

void DalkoAudioProcessor::timerCallback() {}
