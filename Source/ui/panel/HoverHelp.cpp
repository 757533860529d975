#include "DalkoEditorContent.h"

void DalkoEditorContent::setupHelpText()
{
}

void DalkoEditorContent::updateHelpFor (juce::Component*, juce::Point<int>)
{
}

void DalkoEditorContent::handleHelpClicked()
{
}

void DalkoEditorContent::HelpMouseListener::mouseMove (const juce::MouseEvent&)
{
}

void DalkoEditorContent::HelpMouseListener::mouseEnter (const juce::MouseEvent&)
{
}

void DalkoEditorContent::HelpMouseListener::mouseExit (const juce::MouseEvent&)
{
}
