#include "DalkoEditorContent.h"

#include "PluginProcessor.h"

void DalkoEditorContent::timerCallback()
{
}
