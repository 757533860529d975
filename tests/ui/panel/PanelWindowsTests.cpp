// The windows the panel opens on the desktop (the preset dialogs, JUCE's own
// chooser box, the pad and LOAD menus): drawn in the panel's theme without
// touching the process-wide default look, and closed with the editor that
// opened them, leaving another instance's alone.
#include "FlowsTestSupport.h"
#include "ui/panel/PresetTestSupport.h"

using namespace dalko::test;

namespace
{
    const juce::Colour dialogGround { 0xff1e1e1e }, dialogOutline { 0xff444444 }, boxGround { 0xff141414 };

    /** The colours of JUCE's default dark scheme that the dialogs showed before. */
    const juce::Colour defaultColours[] = { juce::Colour (0xff263238), juce::Colour (0xff323e44), juce::Colour (0xff181f22) };

    int pixelsOf (const juce::Image& image, juce::Colour colour)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y) == colour ? 1 : 0;
        return n;
    }

    /** The dialog's pixels: its ground, its outline, and none of the default scheme's. */
    void expectDrawnInTheTheme (const juce::Image& image)
    {
        const auto nearRightEdge = image.getPixelAt (image.getWidth() - 6, image.getHeight() / 2);
        EXPECT_EQ (nearRightEdge, dialogGround) << nearRightEdge.toDisplayString (true);
        EXPECT_GT (pixelsOf (image, dialogGround), image.getWidth() * image.getHeight() / 3);
        EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, 0), dialogOutline);

        for (const auto c : defaultColours)
            EXPECT_EQ (pixelsOf (image, c), 0) << c.toDisplayString (true);
    }

    juce::Component* newestDesktopWindow()
    {
        auto& desktop = juce::Desktop::getInstance();
        return desktop.getNumComponents() > 0 ? desktop.getComponent (desktop.getNumComponents() - 1) : nullptr;
    }

    struct PanelWindows : PresetFixture
    {
        static juce::AlertWindow* modalDialog()
        {
            return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        }

        static void closeDialog (juce::AlertWindow& dialog, const juce::String& button)
        {
            dialog.triggerButtonClick (button);
            runUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
            runMessageLoopFor (20);
        }
    };
}

TEST_F (PanelWindows, TheSaveAndLoadSampleDialogsAreDrawnInTheTheme)
{
    ASSERT_EQ (p.loadFile (makeLoop ("a.wav"), DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    const auto other = makeLoop ("Break 92.wav", 44100);
    writeText ("Dusty Kit", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Parameters dalkoSceneParams=\"\" dalkoSamplePath=\""
                              + other.getFullPathName() + "\"><PARAM id=\"gain\" value=\"3\"/></Parameters>\r\n");
    DalkoEditorContent panel (p);
    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();

    panel.saveButton.onClick();
    auto* save = modalDialog();
    ASSERT_NE (save, nullptr);
    EXPECT_EQ (&save->getLookAndFeel(), &panel.theme);
    save->getTextEditor ("name")->setText ("Dusty Kit 2");
    const auto saveImage = render (*save);
    savePng (saveImage, "panel-windows-save");
    expectDrawnInTheTheme (saveImage);

    // The name box: the text editors' ground inside the dialog's.
    const auto nameBox = save->getTextEditor ("name")->getBoundsInParent();
    EXPECT_EQ (saveImage.getPixelAt (nameBox.getRight() - 6, nameBox.getCentreY()), boxGround);
    closeDialog (*save, "Cancel");

    for (int i = 0; i < panel.presetBox.getNumItems(); ++i)
        if (panel.presetBox.getItemText (i) == "Dusty Kit")
            panel.presetBox.setSelectedId (panel.presetBox.getItemId (i), juce::sendNotificationSync);

    auto* question = modalDialog();
    ASSERT_NE (question, nullptr);
    ASSERT_EQ (question->getName(), "LOAD SAMPLE?");
    EXPECT_EQ (&question->getLookAndFeel(), &panel.theme);
    const auto questionImage = render (*question);
    savePng (questionImage, "panel-windows-load-sample");
    expectDrawnInTheTheme (questionImage);
    closeDialog (*question, "NO");

    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &defaultLook) << "the process-wide default is left alone";
}

TEST (PanelWindowsChooser, JucesOwnChooserBoxIsDrawnInTheThemeWhileTheDefaultLookStaysTheDefault)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the platform's dialog is another program, drawn in the desktop's look";

    TempFolder folder;
    writeBeatLoop (folder, "beat.wav");
    EditorRig rig;
    auto& p = rig.processor;
    p.setDefaultLoadDir (folder.folder.getFullPathName());
    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();

    rig.panel().loadButton.onClick();
    auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (&box->getLookAndFeel(), &rig.panel().theme);
    EXPECT_EQ (box->getBackgroundColour(), dialogGround);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &defaultLook);
    EXPECT_NE (&defaultLook, static_cast<juce::LookAndFeel*> (&rig.panel().theme));

    runMessageLoopFor (100);   // the folder's list fills in on a thread of its own
    const auto image = render (*box);
    savePng (image, "panel-windows-chooser");
    EXPECT_EQ (image.getPixelAt (4, image.getHeight() / 2), dialogGround);
    EXPECT_GT (pixelsOf (image, dialogGround) + pixelsOf (image, boxGround), image.getWidth() * image.getHeight() / 2);
    for (const auto c : defaultColours)
        EXPECT_EQ (pixelsOf (image, c), 0) << c.toDisplayString (true);

    rig.editor.reset();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "closed with the editor";
    runMessageLoopFor (30);
    EXPECT_EQ (p.sampleFileName, juce::String());
    p.setDefaultLoadDir ({});
}

// Two instances in one process, each with a menu open: closing one editor
// closes its menus at once (never drawn again, in any look) and answers
// nothing; the other instance's menu stays open in its own theme.
TEST (PanelWindowsMenus, MenusCloseWithTheirEditorAndOnlyWithIt)
{
    auto& desktop = juce::Desktop::getInstance();
    const auto windowsBefore = desktop.getNumComponents();

    EditorRig first, second;
    first.processor.setDefaultLoadDir ({});
    const auto steps = allSteps (first.processor);

    first.panel().padButtons[2].onPopupClick();
    juce::Component::SafePointer<juce::Component> padMenu (newestDesktopWindow());
    first.panel().loadButton.onPopupClick();
    juce::Component::SafePointer<juce::Component> loadMenu (newestDesktopWindow());
    second.panel().loadButton.onPopupClick();
    juce::Component::SafePointer<juce::Component> otherMenu (newestDesktopWindow());

    ASSERT_EQ (desktop.getNumComponents(), windowsBefore + 3);
    ASSERT_TRUE (padMenu != nullptr && loadMenu != nullptr && otherMenu != nullptr);
    EXPECT_EQ (&padMenu->getLookAndFeel(), &first.panel().theme);
    EXPECT_EQ (&loadMenu->getLookAndFeel(), &first.panel().theme);

    first.editor.reset();
    for (auto* menu : { padMenu.getComponent(), loadMenu.getComponent() })
        if (menu != nullptr)
            EXPECT_FALSE (menu->isVisible()) << "hidden as the editor closes";

    // Checked before the message loop runs again: JUCE itself closes every
    // menu of a process that has lost the focus, which parallel tests on one
    // X server take from each other at any moment.
    ASSERT_NE (otherMenu, nullptr) << "another instance's menu stays";
    EXPECT_TRUE (otherMenu->isVisible());
    EXPECT_EQ (&otherMenu->getLookAndFeel(), &second.panel().theme);

    EXPECT_TRUE (runUntil ([&] { return padMenu == nullptr && loadMenu == nullptr; }));
    runMessageLoopFor (50);
    EXPECT_EQ (allSteps (first.processor), steps);
    EXPECT_EQ (first.processor.getDefaultLoadDir(), juce::String());

    second.editor.reset();
    EXPECT_TRUE (runUntil ([&] { return desktop.getNumComponents() == windowsBefore; }));
}
