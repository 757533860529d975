#include "LoadFolderMenu.h"

juce::PopupMenu dkLoadFolderMenu (const juce::String& storedFolder)
{
    juce::PopupMenu menu;
    menu.addItem (dkSetDefaultFolderItem, "SET DEFAULT FOLDER...");

    if (storedFolder.isNotEmpty())
        menu.addItem (dkClearDefaultFolderItem, "CLEAR DEFAULT FOLDER");

    return menu;
}

juce::File dkLoadStartFolder (const juce::String& storedFolder)
{
    // A relative path would name a different folder in every host's working
    // folder: it opens nowhere instead.
    if (storedFolder.isEmpty() || ! juce::File::isAbsolutePath (storedFolder))
        return {};

    const juce::File folder (storedFolder);
    return folder.isDirectory() ? folder : juce::File();
}
