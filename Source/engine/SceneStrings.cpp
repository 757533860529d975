#include "PluginProcessor.h"

juce::String DalkoAudioProcessor::encodePatterns() const { return {}; }
juce::String DalkoAudioProcessor::encodeSceneParams() const { return {}; }
juce::String DalkoAudioProcessor::encodeSceneSlices() const { return {}; }
void DalkoAudioProcessor::decodePatterns (const juce::String&) {}
void DalkoAudioProcessor::decodeSceneParams (const juce::String&) {}
void DalkoAudioProcessor::decodeSceneSlices (const juce::String&) {}
