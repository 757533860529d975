// The default sample folder: the LOAD button's menu, where the choosers
// open, and SET/CLEAR through the panel with the folder chooser answered
// through the chooser seam; the real pop-up shown and dismissed once.
#include "FlowsTestSupport.h"

#include "ui/panel/LoadFolderMenu.h"

using namespace dalko::test;

namespace
{
    // Checks the default sample folder from the stored string to what the LOAD button offers. The
    // plain rule tests call the two free functions directly, while the fixture's tests feed menu
    // results and chooser answers to a real panel and read the outcome back from the processor.
    // The tests that open the real pop-up find it by counting desktop windows, and must run the
    // message loop before they judge what its closing did.
    struct Item
    {
        int id;
        juce::String text;
        bool enabled, ticked;

        // Compares all four fields, so an EXPECT_EQ on two vectors checks a whole menu at once:
        // number of items, order, ids, texts and states.
        bool operator== (const Item& o) const { return id == o.id && text == o.text && enabled == o.enabled && ticked == o.ticked; }
    };

    std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;
        // The iterator starts before the first item, so next() has to succeed before getItem() may
        // be called; an empty menu gives an empty vector.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
        }
        return items;
    }

    // The ids are the results that choose() hands to the panel: 1 sets, 2 clears, and 0 stands for
    // a menu closed without a choice.
    const Item setItem { 1, "SET DEFAULT FOLDER...", true, false };
    const Item clearItem { 2, "CLEAR DEFAULT FOLDER", true, false };

    /** A processor, its editor and a stand-in for the folder chooser. */
    struct PanelFlowLoadFolder : ::testing::Test
    {
        // The settings file is the user's (here a test HOME's): every test
        // starts and ends without a default folder.
        PanelFlowLoadFolder()           { p.setDefaultLoadDir ({}); }
        // The null check is for the test that resets the settings file. The body runs before the
        // members are destroyed, so p still refers to a live processor here.
        ~PanelFlowLoadFolder() override { if (p.globalUiSettings.file != nullptr) p.setDefaultLoadDir ({}); }

        // Builds a new menu from the folder stored at this moment, so it shows a change without
        // any pop-up being opened.
        std::vector<Item> menuNow() { return itemsOf (dkLoadFolderMenu (p.getDefaultLoadDir())); }
        juce::File startFolder()    { return DalkoEditorFlowsTestAccess::startFolder (panel); }
        // Passes a result number straight to the panel's handler, as if that item had been picked.
        void choose (int item)      { DalkoEditorFlowsTestAccess::menuResult (panel, item); }

        TempFolder folder;
        // Must stay above p, panel and choosers: the first two are references into the rig and the
        // third is built from the panel. Destruction runs in reverse, so the rig goes after them.
        EditorRig rig;
        DalkoAudioProcessor& p = rig.processor;
        DalkoEditorContent& panel = rig.panel();
        ChooserStandIn choosers { panel };
    };
}

TEST (PanelFlowLoadFolderRules, TheMenuOffersClearOnlyWhileAFolderIsStored)
{
    EXPECT_EQ (itemsOf (dkLoadFolderMenu ({})), (std::vector<Item> { setItem }));
    // CLEAR depends on the string being non-empty, not on the folder existing.
    EXPECT_EQ (itemsOf (dkLoadFolderMenu ("/no/such/folder")), (std::vector<Item> { setItem, clearItem }));
}

TEST (PanelFlowLoadFolderRules, ChoosersStartOnlyInAnExistingAbsoluteFolder)
{
    TempFolder folder;
    const auto file = folder.file ("loop.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));
    // Only a path: nothing is created there, so it behaves like a folder that has gone.
    const auto gone = folder.file ("deleted");

    struct Case { const char* what; juce::String stored; juce::File expected; };
    const Case cases[] = {
        { "none stored",           {},                         {} },
        { "an existing folder",    folder.folder.getFullPathName(), folder.folder },
        { "a deleted folder",      gone.getFullPathName(),     {} },
        { "a file, not a folder",  file.getFullPathName(),     {} },
        { "a relative path",       "samples",                  {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dkLoadStartFolder (c.stored), c.expected) << c.what;
}

TEST_F (PanelFlowLoadFolder, SetAndClearGoThroughTheSettingsFile)
{
    EXPECT_EQ (menuNow(), (std::vector<Item> { setItem }));
    EXPECT_EQ (startFolder(), juce::File());

    choose (1);
    ASSERT_EQ (choosers.launches.size(), 1u);
    // Comparing pointers shows that the launched chooser is the one the panel keeps in
    // folderChooser.
    EXPECT_EQ (choosers.launches[0].chooser, panel.folderChooser.get());
    EXPECT_EQ (choosers.launches[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);
    EXPECT_EQ (panel.fileChooser, nullptr) << "the sample chooser's slot is another";

    // Cancelled, or something that is no folder: nothing is stored.
    const auto file = folder.file ("loop.wav");
    // The file has to exist, so that it is refused for not being a folder and not for being
    // missing.
    ASSERT_TRUE (file.replaceWithText ("x"));
    for (const auto& chosen : { juce::File(), file, folder.file ("gone") })
    {
        // Each answer goes to the one launch made above; the launch count is still 1 after all
        // four answers.
        choosers.answer (chosen);
        EXPECT_EQ (p.getDefaultLoadDir(), juce::String()) << chosen.getFullPathName();
    }

    choosers.answer (folder.folder);
    EXPECT_EQ (p.getDefaultLoadDir(), folder.folder.getFullPathName());
    EXPECT_EQ (startFolder(), folder.folder);
    EXPECT_EQ (menuNow(), (std::vector<Item> { setItem, clearItem }));

    // The menu dismissed does nothing.
    choose (0);
    EXPECT_EQ (p.getDefaultLoadDir(), folder.folder.getFullPathName());
    EXPECT_EQ (choosers.launches.size(), 1u);

    choose (2);
    EXPECT_EQ (p.getDefaultLoadDir(), juce::String());
    // getDefaultLoadDir() gives an empty string in this state, so only the key tells a cleared
    // setting from a removed one.
    EXPECT_TRUE (p.globalUiSettings.file->containsKey ("defaultLoadDir")) << "cleared, the key stays";
    EXPECT_EQ (menuNow(), (std::vector<Item> { setItem }));
    EXPECT_EQ (startFolder(), juce::File());
}

TEST_F (PanelFlowLoadFolder, ADeletedFolderIsNotAStartFolderButCanStillBeCleared)
{
    const auto samples = folder.file ("samples");
    ASSERT_TRUE (samples.createDirectory());
    p.setDefaultLoadDir (samples.getFullPathName());
    EXPECT_EQ (startFolder(), samples);

    // Only the folder on disk goes; the stored path stays, which is why CLEAR is still offered
    // below.
    ASSERT_TRUE (samples.deleteRecursively());
    EXPECT_EQ (startFolder(), juce::File()) << "the platform's default place instead";
    EXPECT_EQ (menuNow(), (std::vector<Item> { setItem, clearItem }));

    choose (2);
    EXPECT_EQ (p.getDefaultLoadDir(), juce::String());
}

TEST_F (PanelFlowLoadFolder, WithoutASettingsFileTheMenuHasOneItemAndAChoiceDoesNotLast)
{
    p.globalUiSettings.file.reset();
    EXPECT_EQ (menuNow(), (std::vector<Item> { setItem }));

    choose (1);
    choosers.answer (folder.folder);
    EXPECT_EQ (p.getDefaultLoadDir(), juce::String());
    EXPECT_EQ (startFolder(), juce::File());
}

TEST_F (PanelFlowLoadFolder, ThePopupClickShowsTheThemedMenuAndDismissingItChangesNothing)
{
    // A folder is stored first so that a stray CLEAR would show at the end; a stray SET would show
    // as a chooser launch.
    p.setDefaultLoadDir (folder.folder.getFullPathName());
    auto& desktop = juce::Desktop::getInstance();
    // Taken as a baseline because other windows may already be on the desktop.
    const int windowsBefore = desktop.getNumComponents();

    panel.loadButton.onPopupClick();
    ASSERT_EQ (desktop.getNumComponents(), windowsBefore + 1) << "the menu opened";
    // The desktop lists its windows from back to front, so the newly opened menu is the last one.
    auto* menuWindow = desktop.getComponent (desktop.getNumComponents() - 1);
    EXPECT_EQ (&menuWindow->getLookAndFeel(), &panel.theme) << "drawn in the panel's theme";

    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (runUntil ([&] { return desktop.getNumComponents() == windowsBefore; }));
    runUntil ([] { return false; }, 50);   // the menu's result arrives after it closed
    EXPECT_EQ (p.getDefaultLoadDir(), folder.folder.getFullPathName());
    EXPECT_TRUE (choosers.launches.empty());
}

TEST (PanelFlowLoadFolderClosing, AMenuStillOpenWhenTheEditorClosesAnswersNoOne)
{
    // The rig is local because the fixture keeps a reference to the panel, and this test destroys
    // the editor while the processor lives on to be read.
    EditorRig rig;
    rig.processor.setDefaultLoadDir ({});
    auto& desktop = juce::Desktop::getInstance();
    const int windowsBefore = desktop.getNumComponents();

    rig.panel().loadButton.onPopupClick();
    ASSERT_EQ (desktop.getNumComponents(), windowsBefore + 1);
    rig.editor.reset();

    // Closed by the editor itself, with nothing dismissing it from outside.
    EXPECT_TRUE (runUntil ([&] { return desktop.getNumComponents() == windowsBefore; }));
    runUntil ([] { return false; }, 50);
    EXPECT_EQ (rig.processor.getDefaultLoadDir(), juce::String());
}
