#include "DalkoEditorContent.h"

#include "PluginProcessor.h"

void DalkoEditorContent::handlePlayClicked()
{
}

void DalkoEditorContent::handleEditScopeClicked()
{
}

void DalkoEditorContent::handleAuditionClicked()
{
}

void DalkoEditorContent::handleUndoClicked()
{
}

void DalkoEditorContent::handleRedoClicked()
{
}

void DalkoEditorContent::UndoGestureListener::mouseDown (const juce::MouseEvent&)
{
}
