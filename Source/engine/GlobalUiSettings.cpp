/*
 * Opens one settings file at construction; the listed keys are copied from it into a state tree,
 * while the processor reads and writes the default folder in it directly.
 */
#include "engine/GlobalUiSettings.h"
#include "PluginProcessor.h"

juce::PropertiesFile::Options GlobalUiSettings::makeOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Dalko";
    options.filenameSuffix = "settings";
    options.folderName = "PRAVIK";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 1000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

GlobalUiSettings::GlobalUiSettings()
{
    keys.add ({ "uiScale", 0 });
    file = std::make_unique<juce::PropertiesFile> (makeOptions());
}

void GlobalUiSettings::copyKeysInto (juce::ValueTree& state) const
{
    if (file == nullptr || keys.isEmpty())
        return;

    for (const auto& key : keys)
    {
        // An absent key must leave the state's own value alone; reading it anyway would overwrite
        // that value with 0.
        if (! file->containsKey (key.name))
            continue;

        // Kind 0 keeps the fraction: a stored 1.25 arrives as 1.25, where the int read would give
        // 1.
        if (key.kind == 0)
            state.setProperty (key.name, file->getDoubleValue (key.name), nullptr);
        else
            state.setProperty (key.name, file->getIntValue (key.name), nullptr);
    }
}

juce::String DalkoAudioProcessor::getDefaultLoadDir() const
{
    if (globalUiSettings.file == nullptr)
        return {};

    return globalUiSettings.file->getValue ("defaultLoadDir", {});
}

void DalkoAudioProcessor::setDefaultLoadDir (const juce::String& dir)
{
    // This changes the value in memory; the file is written about a second later, per makeOptions.
    if (globalUiSettings.file != nullptr)
        globalUiSettings.file->setValue ("defaultLoadDir", dir);
}
