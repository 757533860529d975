#include "DalkoPresetManager.h"
#include "PluginProcessor.h"

DalkoPresetManager::DalkoPresetManager (DalkoAudioProcessor& processorToUse)
    : processor (processorToUse), apvts (processorToUse.apvts)
{
}

juce::File DalkoPresetManager::getPresetsDir() const
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Dalko")
        .getChildFile ("Presets");
}

void DalkoPresetManager::loadPreset (const juce::String&, const juce::File&)
{
    // Filled in with the preset format.
}
