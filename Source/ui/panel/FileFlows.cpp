#include "DalkoEditorContent.h"

#include "PluginProcessor.h"

juce::File DalkoEditorContent::defaultLoadStartDir() const
{
    return {};
}

void DalkoEditorContent::handleLoadClicked()
{
}

void DalkoEditorContent::showLoadFolderMenu()
{
}

void DalkoEditorContent::handleLoadFolderMenuResult (int)
{
}

void DalkoEditorContent::handleRelocate()
{
}

void DalkoEditorContent::handleFileDropped (const juce::File&)
{
}
