#include "DalkoEditorContent.h"

#include "PluginProcessor.h"

int DalkoEditorContent::handleSnapPosition (int position)
{
    return position;
}

void DalkoEditorContent::handleSlicesEdited (const juce::Array<int>&)
{
}
