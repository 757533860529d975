#include "DalkoEditorContent.h"

#include "PluginProcessor.h"

void DalkoEditorContent::refreshPresetList()
{
}

void DalkoEditorContent::doSavePreset()
{
}

void DalkoEditorContent::handleDeletePreset()
{
}

void DalkoEditorContent::handlePresetChosen()
{
}
