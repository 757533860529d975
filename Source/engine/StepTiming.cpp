#include "PluginProcessor.h"

StepGrid DalkoAudioProcessor::computeStepGrid (const juce::Array<int>&, const DalkoSampleData::Ptr& sample) const
{
    StepGrid grid;
    grid.data = sample.get();
    return grid;
}

void DalkoAudioProcessor::fireStepsInWindow (const juce::Array<int>&, double, double, double, const DalkoSampleData::Ptr&,
                                             double, bool, double, bool, double, double, float, int, int, SliceVoice::Origin) {}

void DalkoAudioProcessor::performPatternHandover (const juce::Array<int>&, const DalkoSampleData::Ptr&, double, double,
                                                  bool, double, bool, double, double, int) {}
