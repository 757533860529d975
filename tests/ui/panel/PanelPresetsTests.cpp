// The panel's preset controls: the list, SAVE with its asynchronous name
// dialog, DEL, the choice with its LOAD SAMPLE? question, and either dialog
// outliving the editor.
#include "ui/panel/PresetTestSupport.h"
#include "ui/panel/PanelTestSupport.h"
#include "support/MessageLoop.h"
#include "ui/panel/DalkoEditorContent.h"
#include "ui/widgets/WidgetTestSupport.h"

#include <cstdlib>
#include <functional>

#include <unistd.h>

using namespace dalko::test;

namespace
{
    struct PanelPresets : PresetFixture
    {
        std::unique_ptr<DalkoEditorContent> openPanel() { return std::make_unique<DalkoEditorContent> (p); }

        /** The dialog now modal, if it is an alert window. */
        static juce::AlertWindow* modalDialog()
        {
            return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        }

        /** Runs the message loop until nothing is modal (the result handler has
            run) or a second has passed. */
        static void waitForDialogToClose()
        {
            for (int i = 0; i < 100 && juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; ++i)
                runMessageLoopFor (10);
            runMessageLoopFor (20);
        }

        static juce::StringArray buttonsOf (juce::AlertWindow& dialog)
        {
            juce::StringArray texts;
            for (auto* child : dialog.getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (child))
                    texts.add (button->getButtonText());
            return texts;
        }

        static juce::StringArray itemsOf (juce::ComboBox& box)
        {
            juce::StringArray items;
            for (int i = 0; i < box.getNumItems(); ++i)
                items.add (juce::String (box.getItemId (i)) + ":" + box.getItemText (i));
            return items;
        }

        /** A user's pick in the list: the list box tells its handler at once. */
        static void pick (DalkoEditorContent& panel, const juce::String& name)
        {
            for (int i = 0; i < panel.presetBox.getNumItems(); ++i)
                if (panel.presetBox.getItemText (i) == name)
                    panel.presetBox.setSelectedId (panel.presetBox.getItemId (i), juce::sendNotificationSync);
        }

        void writeGainPreset (const juce::String& name, float gain, const juce::String& loopPath = {})
        {
            writeText (name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Parameters dalkoSceneParams=\"\" dalkoSamplePath=\""
                               + loopPath + "\"><PARAM id=\"gain\" value=\"" + juce::String (gain) + "\"/></Parameters>\r\n");
        }

        /** The panel's header band as painted, and only that (a full render is slow). */
        static juce::Image renderHeader (DalkoEditorContent& panel)
        {
            juce::Image image (juce::Image::ARGB, panel.getWidth(), 44, true);
            juce::Graphics g (image);
            g.reduceClipRegion (image.getBounds());
            panel.paintEntireComponent (g, false);
            return image;
        }

        int desktopWindows() const { return juce::Desktop::getInstance().getNumComponents(); }
    };
}

// The folder is the user's documents folder's Dalko/Presets (here in the
// test process's own HOME), and only a save creates it.
TEST_F (PanelPresets, PresetsLiveInTheDocumentsFolderWhichOnlyASaveCreates)
{
    const juce::File home (juce::String (std::getenv ("HOME")));
    ASSERT_TRUE (home.getFullPathName().startsWith ("/tmp/dalko-test-home-")) << "never the user's own HOME";
    EXPECT_EQ (presetsDir, home.getChildFile ("Documents").getChildFile ("Dalko").getChildFile ("Presets"));
    EXPECT_EQ (presetsDir, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                               .getChildFile ("Dalko").getChildFile ("Presets"));

    auto panel = openPanel();
    panel->deleteButton.onClick();
    panel->presetBox.setSelectedId (1); // no entry: nothing chosen
    EXPECT_FALSE (presetsDir.exists()) << "opening, listing, DEL and choosing create nothing";
    EXPECT_EQ (panel->presetBox.getNumItems(), 0);

    panel->saveButton.onClick();
    auto* dialog = modalDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("First");
    dialog->triggerButtonClick ("Save");
    waitForDialogToClose();
    EXPECT_TRUE (presetFile ("First").existsAsFile());
}

TEST_F (PanelPresets, ListShowsTheFolderByCharacterCodesWithPositionsAsIds)
{
    for (const auto* name : { "b", "A", "a" })
        writeGainPreset (name, 1.0f);
    writeText ("", "x"); // ".xml": no entry, but its number is used up

    auto panel = openPanel();
    EXPECT_EQ (joined (itemsOf (panel->presetBox)), "[2:A|3:a|4:b]");
    EXPECT_EQ (panel->presetBox.getSelectedId(), 0);
    EXPECT_EQ (panel->presetBox.getTextWhenNothingSelected(), "-- no preset --");
}

TEST_F (PanelPresets, SaveAsksForANameAndShowsTheSavedPreset)
{
    auto panel = openPanel();
    setPlain ("gain", -4.0f);

    panel->saveButton.onClick();
    auto* dialog = modalDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save Preset");
    EXPECT_EQ (joined (buttonsOf (*dialog)), "[Save|Cancel]");
    ASSERT_NE (dialog->getTextEditor ("name"), nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "");

    dialog->getTextEditor ("name")->setText ("  Kit A  ");
    dialog->triggerButtonClick ("Save");
    waitForDialogToClose();

    EXPECT_EQ (modalDialog(), nullptr);
    EXPECT_TRUE (presetFile ("Kit A").existsAsFile());
    EXPECT_EQ (joined (itemsOf (panel->presetBox)), "[1:Kit A]");
    EXPECT_EQ (panel->presetBox.getText(), "Kit A");
    EXPECT_EQ (panel->presetBox.getSelectedId(), 1);
    EXPECT_NE (p.undoManager.getUndoDescription(), "Load Preset: Kit A") << "showing it does not load it";

    // Return in the name field saves as the button does, replacing the file.
    setPlain ("gain", 2.0f);
    panel->saveButton.onClick();
    dialog = modalDialog();
    ASSERT_NE (dialog, nullptr);
    auto* editor = dialog->getTextEditor ("name");
    editor->setText ("Kit A");
    ASSERT_TRUE (editor->onReturnKey != nullptr);
    editor->onReturnKey();
    waitForDialogToClose();

    EXPECT_EQ (joined (itemsOf (panel->presetBox)), "[1:Kit A]");
    setPlain ("gain", 0.0f);
    manager.loadPreset ("Kit A", {});
    EXPECT_FLOAT_EQ (plain ("gain"), 2.0f);
}

TEST_F (PanelPresets, CancelAndRefusedNamesSaveNothing)
{
    auto panel = openPanel();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto before = filesBelow (home);
    const int windows = desktopWindows();

    struct Case { const char* typed; const char* button; };
    for (const auto& c : { Case { "Kit", "Cancel" }, Case { "../x", "Save" }, Case { "a/b", "Save" },
                           Case { ".hidden", "Save" }, Case { "", "Save" }, Case { "   ", "Save" } })
    {
        panel->saveButton.onClick();
        auto* dialog = modalDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("name")->setText (c.typed);
        dialog->triggerButtonClick (c.button);
        waitForDialogToClose();

        EXPECT_EQ (desktopWindows(), windows) << c.typed << ": the dialog is deleted whatever the result";
        EXPECT_EQ (panel->presetBox.getNumItems(), 0) << c.typed;
    }

    EXPECT_EQ (joined (filesBelow (home)), joined (before));
}

// A save that writes nothing leaves the box on the preset it showed and
// says why in the panel's message line; nothing is written and no folder is
// left behind. Each unwritable case is built so that it holds for root too
// (which may write into a read-only folder), and the read-only folder itself
// is tried only by another user.
TEST_F (PanelPresets, ARefusedOrUnwritableSaveLeavesTheBoxAndSaysWhy)
{
    const auto dalkoDir = presetsDir.getParentDirectory();
    const juce::ScopeGuard tidy { [this, dalkoDir]
    {
        presetsDir.setReadOnly (false);
        dalkoDir.deleteRecursively();
        dalkoDir.deleteFile();
    } };
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    auto panel = openPanel();
    auto& view = panel->waveform;
    // The first refresh hands the view its overview (which ends any banner):
    // done before, as it is a moment after the editor opens.
    DalkoEditorContentTestAccess::tick (*panel);

    const auto saveTyped = [&] (const juce::String& typed)
    {
        panel->saveButton.onClick();
        auto* dialog = modalDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("name")->setText (typed);
        dialog->triggerButtonClick ("Save");
        waitForDialogToClose();
    };

    // The view shows exactly this banner when asking for it changes no pixel.
    const auto showsBanner = [&view] (const juce::String& title, const juce::String& detail)
    {
        const auto shown = render (view);
        view.showBanner (title, detail);
        const auto asked = render (view);
        for (int y = 0; y < asked.getHeight(); ++y)
            for (int x = 0; x < asked.getWidth(); ++x)
                if (asked.getPixelAt (x, y) != shown.getPixelAt (x, y))
                    return false;
        return WidgetTestProbe::timerRunning (view);
    };

    const auto nothingInTheWay = [] {};
    const auto presetsIsAFile = [this] { presetsDir.deleteRecursively(); ASSERT_TRUE (presetsDir.replaceWithText ("in the way")); };
    const auto dalkoIsAFile = [this, dalkoDir] { dalkoDir.deleteRecursively(); ASSERT_TRUE (dalkoDir.replaceWithText ("in the way")); };
    const auto kitIsAFolder = [this] { ASSERT_TRUE (presetFile ("Kit").getChildFile ("keep").create()); };
    const auto presetsIsReadOnly = [this] { ASSERT_TRUE (presetsDir.setReadOnly (true)); };

    struct Case { const char* what; juce::String typed; std::function<void()> setUp; juce::String detail; bool asRoot; };
    const Case cases[] = {
        { "blank",                 "",                              nothingInTheWay, "no name given",     true },
        { "white space",           "   ",                           nothingInTheWay, "no name given",     true },
        { "out of the folder",     "../x",                          nothingInTheWay, "name not allowed",  true },
        { "a reversing mark",      juce::String::fromUTF8 ("evil\xe2\x80\xae" "gnp.xml"), nothingInTheWay, "name not allowed", true },
        { "a device name",         "CONOUT$",                       nothingInTheWay, "name not allowed",  true },
        { "300 characters",        juce::String::repeatedString ("k", 300), nothingInTheWay, "name too long", true },
        { "presets path a file",   "Kit",                           presetsIsAFile,  "could not write Kit", true },
        { "its parent a file",     "Kit",                           dalkoIsAFile,    "could not write Kit", true },
        { "a folder of that name", "Kit",                           kitIsAFolder,    "could not write Kit", true },
        { "read-only folder",      "Kit",                           presetsIsReadOnly, "could not write Kit", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (! c.asRoot && geteuid() == 0)
            continue;   // root writes into it anyway

        // The box shows a preset saved before.
        presetsDir.setReadOnly (false);
        dalkoDir.deleteRecursively();
        dalkoDir.deleteFile();
        saveTyped ("Shown");
        ASSERT_EQ (panel->presetBox.getText(), "Shown");
        const auto items = joined (itemsOf (panel->presetBox));

        c.setUp();
        const auto files = joined (filesBelow (home));
        const bool presetsExisted = presetsDir.exists();

        saveTyped (c.typed);

        EXPECT_EQ (joined (filesBelow (home)), files) << "nothing written";
        EXPECT_EQ (presetsDir.exists(), presetsExisted) << "no folder made";
        EXPECT_EQ (panel->presetBox.getText(), "Shown") << "the box unchanged";
        EXPECT_EQ (joined (itemsOf (panel->presetBox)), items);
        EXPECT_TRUE (showsBanner ("PRESET NOT SAVED", c.detail));
        EXPECT_FALSE (p.undoManager.getUndoDescription().startsWith ("Load Preset"));

        if (c.typed == "../x")
            savePng (render (*panel), "panel-presets-not-saved");
    }

    // Once the way is clear, the same name saves and the box shows it.
    presetsDir.setReadOnly (false);
    dalkoDir.deleteRecursively();
    dalkoDir.deleteFile();
    saveTyped ("Kit");
    EXPECT_TRUE (presetFile ("Kit").existsAsFile());
    EXPECT_EQ (panel->presetBox.getText(), "Kit");
    EXPECT_EQ (panel->presetBox.getSelectedId(), 1);
}

TEST_F (PanelPresets, DeleteRemovesTheShownPresetWithoutAsking)
{
    writeGainPreset ("A", 1.0f);
    writeGainPreset ("B", 2.0f);
    auto panel = openPanel();

    panel->deleteButton.onClick();
    EXPECT_EQ (panel->presetBox.getNumItems(), 2) << "nothing selected: nothing deleted";

    panel->presetBox.setSelectedId (1, juce::dontSendNotification);
    panel->deleteButton.onClick();
    EXPECT_EQ (modalDialog(), nullptr);
    EXPECT_FALSE (presetFile ("A").exists());
    EXPECT_TRUE (presetFile ("B").existsAsFile());
    EXPECT_EQ (joined (itemsOf (panel->presetBox)), "[1:B]");
    EXPECT_EQ (panel->presetBox.getSelectedId(), 0) << "the box shows \"-- no preset --\" again";
}

TEST_F (PanelPresets, ChoosingAsksOnlyAboutAnotherLoopOnDisk)
{
    const auto a = makeLoop ("a.wav");
    const auto b = makeLoop ("b.wav", 44100);
    ASSERT_EQ (p.loadFile (a, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    writeGainPreset ("same", 5.0f, a.getFullPathName());
    writeGainPreset ("other", 7.0f, b.getFullPathName());
    auto panel = openPanel();

    pick (*panel, "same");
    EXPECT_EQ (modalDialog(), nullptr) << "the loop in use: no question";
    EXPECT_FLOAT_EQ (plain ("gain"), 5.0f);
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Load Preset: same");
    EXPECT_EQ (panel->presetBox.getText(), "same");

    pick (*panel, "other");
    auto* dialog = modalDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "LOAD SAMPLE?");
    EXPECT_EQ (joined (buttonsOf (*dialog)), "[YES|NO]");
    EXPECT_FLOAT_EQ (plain ("gain"), 5.0f) << "nothing happens before the answer";

    dialog->triggerButtonClick ("NO");
    waitForDialogToClose();
    EXPECT_FLOAT_EQ (plain ("gain"), 7.0f) << "NO still applies the preset";
    EXPECT_EQ (p.sampleFilePath, a.getFullPathName());
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Load Preset: other");

    setPlain ("gain", 0.0f);
    pick (*panel, "same");
    pick (*panel, "other");
    dialog = modalDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->triggerButtonClick ("YES");
    waitForDialogToClose();
    EXPECT_EQ (p.sampleFilePath, b.getFullPathName()) << "YES loads the preset's loop first";
    EXPECT_FLOAT_EQ (plain ("gain"), 7.0f);
    EXPECT_EQ (panel->presetBox.getText(), "other");
}

// The editor closes while a dialog is open, before or after the answer:
// the dialog goes with it, nothing is saved or loaded, and the result
// handler that still runs touches no freed memory (the ASan stage runs this).
TEST_F (PanelPresets, ClosingTheEditorWithADialogOpenSavesAndLoadsNothing)
{
    const auto a = makeLoop ("a.wav");
    const auto b = makeLoop ("b.wav", 44100);
    ASSERT_EQ (p.loadFile (a, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    writeGainPreset ("other", 7.0f, b.getFullPathName());
    const int windows = desktopWindows();

    for (const bool answeredFirst : { false, true })
    {
        SCOPED_TRACE (answeredFirst ? "answered, then closed" : "closed unanswered");

        auto panel = openPanel();
        panel->saveButton.onClick();
        auto* dialog = modalDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("name")->setText ("Never");
        if (answeredFirst)
            dialog->exitModalState (1); // the result is on its way
        panel.reset();
        EXPECT_EQ (desktopWindows(), windows) << "no dialog outlives the editor";
        waitForDialogToClose();
        EXPECT_FALSE (presetFile ("Never").exists());

        panel = openPanel();
        pick (*panel, "other");
        dialog = modalDialog();
        ASSERT_NE (dialog, nullptr);
        if (answeredFirst)
            dialog->exitModalState (1);
        panel.reset();
        EXPECT_EQ (desktopWindows(), windows);
        waitForDialogToClose();
        EXPECT_EQ (p.sampleFilePath, a.getFullPathName()) << "no loop loaded";
        EXPECT_FLOAT_EQ (plain ("gain"), 0.0f) << "no preset applied";
        EXPECT_FALSE (p.undoManager.getUndoDescription().startsWith ("Load Preset"));
    }
}

// The header's preset controls and both dialogs, rendered for a person to
// look at (/tmp/dalko-widgets/panel-presets-*.png).
TEST_F (PanelPresets, TheControlsAndDialogsAsDrawn)
{
    const auto a = makeLoop ("a.wav");
    const auto b = makeLoop ("Break 92.wav", 44100);
    ASSERT_EQ (p.loadFile (a, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    writeGainPreset ("Dusty Kit", 3.0f, b.getFullPathName());
    auto panel = openPanel();
    // Each render shows a refreshed header, so that only the choice differs.
    DalkoEditorContentTestAccess::tick (*panel);
    const auto empty = renderHeader (*panel);
    savePng (empty, "panel-presets-header-empty");

    pick (*panel, "Dusty Kit");
    auto* question = modalDialog();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getAlertType(), juce::MessageBoxIconType::QuestionIcon);
    savePng (render (*question), "panel-presets-load-sample");
    question->triggerButtonClick ("NO");
    waitForDialogToClose();

    DalkoEditorContentTestAccess::tick (*panel);
    const auto chosen = renderHeader (*panel);
    savePng (chosen, "panel-presets-header-chosen");

    // The list box's text changed, and nothing else in the header did but
    // the undo arrows, lit for the load's undo step.
    const auto box = panel->presetBox.getBounds();
    const auto arrows = panel->undoButton.getBounds().getUnion (panel->redoButton.getBounds());
    int changedInBox = 0, changedOutside = 0;
    for (int y = 0; y < empty.getHeight(); ++y)
        for (int x = 0; x < empty.getWidth(); ++x)
            if (empty.getPixelAt (x, y) != chosen.getPixelAt (x, y) && ! arrows.contains (x, y))
                ++(box.contains (x, y) ? changedInBox : changedOutside);
    EXPECT_GT (changedInBox, 50);
    EXPECT_EQ (changedOutside, 0);

    panel->saveButton.onClick();
    auto* save = modalDialog();
    ASSERT_NE (save, nullptr);
    EXPECT_EQ (save->getAlertType(), juce::MessageBoxIconType::NoIcon);
    save->getTextEditor ("name")->setText ("Dusty Kit 2");
    savePng (render (*save), "panel-presets-save");
    save->triggerButtonClick ("Cancel");
    waitForDialogToClose();
}
