#include "DalkoEditorContent.h"

#include "PluginProcessor.h"

void DalkoEditorContent::handlePadClicked (int, juce::Colour)
{
}

void DalkoEditorContent::handleLockClicked (int)
{
}

void DalkoEditorContent::showPadContextMenu (int)
{
}

void DalkoEditorContent::handlePadMenuResult (int, int)
{
}

void DalkoEditorContent::handleShuffle()
{
}

void DalkoEditorContent::handleRandomize()
{
}
