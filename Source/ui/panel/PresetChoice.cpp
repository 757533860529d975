#include "ui/panel/PresetChoice.h"
#include "PluginProcessor.h"
#include "ui/panel/DalkoPresetManager.h"
#include "ui/panel/PresetFiles.h"

PresetChoice::Plan PresetChoice::plan (const DalkoAudioProcessor& processor, const juce::String& samplePath)
{
    // Preset paths are read absolute (PresetFiles::readSamplePath); anything
    // else names no loop here.
    if (samplePath.isEmpty() || ! juce::File::isAbsolutePath (samplePath))
        return {};

    const juce::File loop (samplePath);

    // A FIFO or a device would hang the loader (and the host's interface
    // with it) or never end: the preset applies as if it named no loop.
    if (loop.existsAsFile() && ! PresetFiles::isRegularFile (loop))
        return {};

    const bool loopInUse = processor.sampleFileName.isNotEmpty() && ! processor.sampleMissing.load();

    if (loopInUse)
    {
        if (loop.getFullPathName().equalsIgnoreCase (processor.sampleFilePath) || ! loop.existsAsFile())
            return {};

        return { Step::ask, loop };
    }

    return { loop.existsAsFile() ? Step::ask : Step::loadLoop, loop };
}

juce::String PresetChoice::loadSampleQuestion (const juce::File& loop)
{
    return "THIS PRESET WAS SAVED WITH \"" + loop.getFileName()
         + "\".\n\nLOAD THAT SAMPLE BEFORE APPLYING THE PRESET?";
}

void PresetChoice::startLoad (DalkoPresetManager& manager, const juce::String& name, const juce::File& loop)
{
    manager.processor.patternEdits.closeUndoGesture ("Load Preset: " + name);
    manager.loadPreset (name, loop);
}
