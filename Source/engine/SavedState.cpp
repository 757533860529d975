#include "PluginProcessor.h"

void DalkoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void DalkoAudioProcessor::setStateInformation (const void*, int) {}
