// One real chooser, with no seam: LOAD opens the platform's dialog on the
// display. Without zenity or kdialog that is JUCE's own dialog box, which the
// test finds, reads, dismisses and answers; with one of them the dialog is a
// child process, which closing the editor ends unanswered.
#include "FlowsTestSupport.h"

#include "support/ProcessorFingerprint.h"

using namespace dalko::test;

namespace
{
    juce::FileChooserDialogBox* openDialog()
    {
        return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    }

    template <typename ComponentType>
    ComponentType* findInside (juce::Component& parent, const std::function<bool (ComponentType&)>& test = {})
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* c = dynamic_cast<ComponentType*> (child); c != nullptr && (! test || test (*c)))
                return c;
            if (auto* found = findInside<ComponentType> (*child, test))
                return found;
        }
        return nullptr;
    }

    juce::Button* buttonInside (juce::Component& dialog, const juce::String& text)
    {
        return findInside<juce::Button> (dialog, [&] (juce::Button& b) { return b.getButtonText() == text; });
    }
}

// Both choosers list every type the loader reads, Ogg Vorbis too, and an
// .ogg loop chosen in them loads.
TEST (PanelFlowRealChooser, LoadAndRelocateOfferEveryTypeTheLoaderReadsAndLoadAnOggLoop)
{
    TempFolder folder;
    const auto ogg = writeOggBeatLoop (folder, "break.ogg");
    EditorRig rig;
    auto& p = rig.processor;
    p.setDefaultLoadDir (folder.folder.getFullPathName());
    const juce::ScopeGuard forget { [&p] { p.setDefaultLoadDir ({}); } };

    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the platform's dialog is another process";

    for (const bool relocate : { false, true })
    {
        SCOPED_TRACE (relocate ? "relocate" : "LOAD");
        if (relocate)
        {
            ASSERT_EQ (p.loadFile (folder.file ("gone.wav"), DalkoAudioProcessor::keepPatterns), DalkoAudioProcessor::LoadResult::missing);
            rig.tick();
            rig.panel().waveform.onRelocate();
        }
        else
        {
            rig.panel().loadButton.onClick();
        }

        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        auto* browser = findInside<juce::FileBrowserComponent> (*dialog);
        ASSERT_NE (browser, nullptr);

        for (const auto* name : { "a.wav", "a.bwf", "a.aif", "a.AIFF", "a.flac", "a.ogg", "a.OGG" })
            EXPECT_TRUE (browser->isFileSuitable (folder.file (name))) << name;
        for (const auto* name : { "a.mp3", "a.txt", "ogg" })
            EXPECT_FALSE (browser->isFileSuitable (folder.file (name))) << name;

        browser->setFileName (ogg.getFileName());
        auto* open = buttonInside (*dialog, "Open");
        ASSERT_NE (open, nullptr);
        open->triggerClick();
        ASSERT_TRUE (runUntil ([&] { return p.sampleFileName == "break.ogg" && ! p.sampleMissing.load(); }));
        EXPECT_EQ (p.sampleFilePath, ogg.getFullPathName());
        ASSERT_NE (p.scenes[0].sample, nullptr);
        EXPECT_NEAR (p.scenes[0].sample->source->buffer.getNumSamples(), 88200, 2048);
        EXPECT_EQ (openDialog(), nullptr);
    }
}

TEST (PanelFlowRealChooser, LoadOpensADialogInTheDefaultFolderThatCanBeDismissedAnsweredOrClosedWithTheEditor)
{
    TempFolder folder;
    writeBeatLoop (folder, "beat.wav");
    EditorRig rig;
    auto& p = rig.processor;
    p.setDefaultLoadDir (folder.folder.getFullPathName());

    if (juce::FileChooser::isPlatformDialogAvailable())
    {
        rig.panel().loadButton.onClick();
        ASSERT_NE (rig.panel().fileChooser, nullptr);
        const auto engine = fingerprint (p);
        rig.editor.reset();   // ends the dialog's process, unanswered
        runMessageLoopFor (50);
        EXPECT_EQ (fingerprint (p), engine);
        p.setDefaultLoadDir ({});
        return;
    }

    // Open, read where it opened, cancel: nothing loads.
    rig.panel().loadButton.onClick();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr) << "JUCE's own dialog, shown at once";
    EXPECT_EQ (dialog->getName(), "Load a drum loop");
    auto* browser = findInside<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), folder.folder) << "opened in the default folder";
    savePng (render (*dialog), "flows-load-dialog");

    auto* cancel = buttonInside (*dialog, "Cancel");
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    ASSERT_TRUE (runUntil ([] { return openDialog() == nullptr; }));
    runMessageLoopFor (30);   // the dialog's result arrives after it closed
    EXPECT_EQ (p.sampleFileName, juce::String()) << "dismissed: nothing loaded";

    // Open again and answer it: the loop loads.
    rig.panel().loadButton.onClick();
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    browser = findInside<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    browser->setFileName ("beat.wav");
    auto* open = buttonInside (*dialog, "Open");
    ASSERT_NE (open, nullptr);
    open->triggerClick();
    ASSERT_TRUE (runUntil ([&] { return p.sampleFileName == "beat.wav"; }));
    EXPECT_EQ (openDialog(), nullptr);

    // LOAD's dialog replaced by the relocate one, which then closes with the
    // editor: neither answers.
    rig.panel().loadButton.onClick();
    juce::Component::SafePointer<juce::Component> loadDialog (openDialog());
    ASSERT_NE (loadDialog, nullptr);
    rig.panel().waveform.onRelocate();
    EXPECT_EQ (loadDialog, nullptr) << "replaced";
    ASSERT_NE (openDialog(), nullptr);
    EXPECT_EQ (openDialog()->getName(), "Locate the missing file");

    const auto engine = fingerprint (p);
    rig.editor.reset();
    EXPECT_EQ (openDialog(), nullptr);
    runMessageLoopFor (30);
    EXPECT_EQ (fingerprint (p), engine);
    p.setDefaultLoadDir ({});
}
