#include "DalkoEditorContent.h"

#include "PluginProcessor.h"
#include "ui/panel/PresetChoice.h"
#include "ui/panel/PresetFiles.h"

// The header's preset controls: the list, SAVE with its name dialog, DEL and
// the choice with its LOAD SAMPLE? question. Both dialogs are asynchronous;
// each result handler holds safe pointers to the panel and to its dialog, and
// deletes the dialog (when it still exists) whatever the answer.

namespace
{
    using SafePanel = juce::Component::SafePointer<DalkoEditorContent>;
    using SafeDialog = juce::Component::SafePointer<juce::AlertWindow>;

    /** Takes the dialog out of the screen and of memory when it still exists. */
    void deleteDialog (SafeDialog& dialog)
    {
        std::unique_ptr<juce::AlertWindow> owned (dialog.getComponent());
    }
}

void DalkoEditorContent::refreshPresetList()
{
    presetBox.clear (juce::dontSendNotification);

    // Ids are positions in the sorted list; an empty name uses its number up.
    const auto names = PresetFiles::listNames (presetManager.getPresetsDir());
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            presetBox.addItem (names[i], i + 1);
}

void DalkoEditorContent::doSavePreset()
{
    auto* dialog = new juce::AlertWindow ("Save Preset", "Name:", juce::MessageBoxIconType::NoIcon);
    theme.themeWindow (*dialog);
    dialog->addTextEditor ("name", {});
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    presetDialog.dialog = dialog;

    SafePanel panel (this);
    SafeDialog safeDialog (dialog);

    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([panel, safeDialog] (int result) mutable
    {
        const auto typed = safeDialog != nullptr ? safeDialog->getTextEditorContents ("name") : juce::String();
        deleteDialog (safeDialog);

        if (panel == nullptr || result != 1)
            return;

        const auto saved = PresetFiles::save (panel->processor, panel->presetManager.getPresetsDir(), typed);

        // The box names only a preset that exists; otherwise the panel says why.
        if (! saved.wasSaved())
        {
            panel->waveform.showBanner ("PRESET NOT SAVED", saved.reason());
            return;
        }

        // Shown as the current entry without being loaded again.
        panel->refreshPresetList();
        panel->presetBox.setText (saved.name, juce::dontSendNotification);
    }), false);

    if (auto* editor = dialog->getTextEditor ("name"))
        editor->onReturnKey = [dialog] { dialog->exitModalState (1); };

    dialog->centreAroundComponent (this, dialog->getWidth(), dialog->getHeight());
}

void DalkoEditorContent::handleDeletePreset()
{
    // Only a name the list shows: a selected entry.
    const auto name = presetBox.getText();
    if (name.isEmpty() || presetBox.getSelectedId() < 1)
        return;

    PresetFiles::remove (presetManager.getPresetsDir(), name);
    refreshPresetList();
}

void DalkoEditorContent::handlePresetChosen()
{
    const auto name = presetBox.getText();
    if (name.isEmpty() || presetBox.getSelectedId() < 1)
        return;

    const auto file = PresetFiles::fileFor (presetManager.getPresetsDir(), name);
    const auto plan = PresetChoice::plan (processor, PresetFiles::readSamplePath (file, processor.apvts.state.getType().toString()));

    if (plan.step != PresetChoice::Step::ask)
    {
        PresetChoice::startLoad (presetManager, name, plan.step == PresetChoice::Step::loadLoop ? plan.loop : juce::File());
        return;
    }

    auto* dialog = new juce::AlertWindow ("LOAD SAMPLE?", PresetChoice::loadSampleQuestion (plan.loop),
                                          juce::MessageBoxIconType::QuestionIcon);
    theme.themeWindow (*dialog);
    dialog->addButton ("YES", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("NO", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    presetDialog.dialog = dialog;

    SafePanel panel (this);
    SafeDialog safeDialog (dialog);
    const auto loop = plan.loop;

    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([panel, safeDialog, name, loop] (int result) mutable
    {
        deleteDialog (safeDialog);

        if (panel == nullptr)
            return;

        // NO still applies the preset, to the loop in use.
        PresetChoice::startLoad (panel->presetManager, name, result == 1 ? loop : juce::File());
    }), false);

    dialog->centreAroundComponent (this, dialog->getWidth(), dialog->getHeight());
}
