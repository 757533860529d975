#include "PluginProcessor.h"

void DalkoAudioProcessor::musicalShuffleInto (juce::Array<int>&, const DalkoSampleData::Ptr&) {}
