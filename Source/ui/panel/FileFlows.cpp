#include "DalkoEditorContent.h"

#include "PluginProcessor.h"
#include "engine/LoopFiles.h"
#include "ui/panel/LoadFolderMenu.h"

// The three roads into loadFile (LOAD, RELOCATE/REPLACE while the loop is
// missing, a drop on the waveform) and the default sample folder. Choosers
// and the menu are asynchronous; each chooser slot holds at most one chooser,
// and replacing or destroying it (with the panel) drops its result unseen.

namespace
{
    constexpr int fileFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    constexpr int folderFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

    DalkoAudioProcessor::BankPolicy policyFor (bool keepPatterns)
    {
        return keepPatterns ? DalkoAudioProcessor::keepPatterns : DalkoAudioProcessor::freshBank;
    }
}

juce::String DalkoEditorContent::audioFilePattern() const
{
    // Whatever the loader's formats read, so that nothing it reads is hidden.
    return processor.formatManager.getWildcardForAllFormats();
}

juce::File DalkoEditorContent::defaultLoadStartDir() const
{
    return dkLoadStartFolder (processor.getDefaultLoadDir());
}

void DalkoEditorContent::handleLoadClicked()
{
    // Fresh patterns whatever the state, also while the loop is missing.
    launchSampleChooser ("Load a drum loop", false);
}

void DalkoEditorContent::handleRelocate()
{
    // The patterns were made for the missing loop: they stay, whichever file is chosen.
    launchSampleChooser ("Locate the missing file", true);
}

void DalkoEditorContent::handleFileDropped (const juce::File& file)
{
    loadReportingUnreadable (file, processor.sampleMissing.load());
}

void DalkoEditorContent::showLoadFolderMenu()
{
    auto menu = dkLoadFolderMenu (processor.getDefaultLoadDir());
    menu.setLookAndFeel (&theme);

    menu.showMenuAsync (juce::PopupMenu::Options(),
                        [safe = juce::Component::SafePointer<DalkoEditorContent> (this)] (int result)
                        {
                            if (safe != nullptr)
                                safe->handleLoadFolderMenuResult (result);
                        });
}

void DalkoEditorContent::handleLoadFolderMenuResult (int result)
{
    if (result == dkClearDefaultFolderItem)
        processor.setDefaultLoadDir ({});
    else if (result == dkSetDefaultFolderItem)
        launchFolderChooser();
}

void DalkoEditorContent::launchSampleChooser (const juce::String& title, bool keepPatterns)
{
    launchChooser (fileChooser, fileChooserLaunches,
                   std::make_unique<juce::FileChooser> (title, defaultLoadStartDir(), audioFilePattern(), true, false, nullptr),
                   fileFlags,
                   [this, keepPatterns] (const juce::File& chosen)
                   {
                       // Cancelled, a folder, or gone since it was chosen: nothing to load.
                       if (chosen.existsAsFile())
                           loadReportingUnreadable (chosen, keepPatterns);
                   });
}

void DalkoEditorContent::launchFolderChooser()
{
    launchChooser (folderChooser, folderChooserLaunches,
                   std::make_unique<juce::FileChooser> ("Set default sample folder", defaultLoadStartDir(),
                                                        juce::String(), true, false, nullptr),
                   folderFlags,
                   [this] (const juce::File& chosen)
                   {
                       if (chosen != juce::File() && chosen.isDirectory())
                           processor.setDefaultLoadDir (chosen.getFullPathName());
                   });
}

void DalkoEditorContent::launchChooser (std::unique_ptr<juce::FileChooser>& slot, int& slotLaunches,
                                        std::unique_ptr<juce::FileChooser> chooser, int chooserFlags,
                                        std::function<void (const juce::File&)> onResult)
{
    slot = std::move (chooser);
    const int launch = ++slotLaunches;

    // A destroyed chooser clears its own callback, so a replaced dialog, or
    // one closed with the panel, never calls back; the launch count keeps
    // the same promise for answers that come through the seam.
    auto fromCurrentChooser = [&slotLaunches, launch, onResult = std::move (onResult)] (const juce::File& chosen)
    {
        if (slotLaunches == launch)
            onResult (chosen);
    };

    if (chooserLauncher)
    {
        chooserLauncher (*slot, chooserFlags, std::move (fromCurrentChooser));
        return;
    }

    slot->launchAsync (chooserFlags, [onResult = std::move (fromCurrentChooser)] (const juce::FileChooser& finished)
    {
        onResult (finished.getResult());
    });

    // Without a platform dialog JUCE shows its own box, modal from the launch
    // on; it has no parent to take the theme from.
    if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
        theme.themeWindow (*box);
}

void DalkoEditorContent::loadReportingUnreadable (const juce::File& file, bool keepPatterns)
{
    // Loaded and missing loops show themselves at the next refresh. A name
    // that is not UTF-8 could not be saved in a project and found again, so
    // the loader refuses it: say that, not that the format is unknown.
    if (processor.loadFile (file, policyFor (keepPatterns)) != DalkoAudioProcessor::LoadResult::unreadable)
        return;

    if (LoopFiles::hasUtf8Path (file))
        waveform.showUnsupportedFile (file.getFileName());
    else
        waveform.showBanner ("UNSUPPORTED FILE NAME", "rename the file with UTF-8 characters only");
}
