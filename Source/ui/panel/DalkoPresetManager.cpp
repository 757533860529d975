/*
 * Turns a preset name into a file in the presets folder, reads it as a document of the parameter
 * tree's own type, and passes the result to the processor's pattern edits, which do the applying.
 */
#include "DalkoPresetManager.h"
#include "PluginProcessor.h"
#include "ui/panel/PresetFiles.h"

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

void DalkoPresetManager::loadPreset (const juce::String& name, const juce::File& sampleToLoad)
{
    const auto xml = PresetFiles::readDocument (PresetFiles::fileFor (getPresetsDir(), name),
                                                apvts.state.getType().toString());
    // Returning here also skips sampleToLoad, so a failed read leaves the current loop in place.
    if (xml == nullptr)
        return;

    processor.patternEdits.applyPreset (*xml, sampleToLoad);
}
