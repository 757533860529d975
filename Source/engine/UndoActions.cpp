#include "PluginProcessor.h"

void DalkoAudioProcessor::applySceneSnapshotForUndo (int, const juce::Array<int>&, const juce::Array<int>&) {}
