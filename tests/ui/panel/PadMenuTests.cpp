// The pad menu: its items for each lock and clipboard state, COPY, PASTE
// (within one instance and between two), CLEAR and their undo, driven by
// clicks on the real editor; and one real, asynchronous menu.
#include "PadPanelHarness.h"

#include "support/MessageLoop.h"
#include "ui/DalkoPalette.h"

using namespace dalko::test;

namespace
{
    struct PanelPadMenu : ::testing::Test
    {
        PanelPadMenu()
        {
            // The clipboard lives for the whole process; each test starts empty.
            sSceneClipboard = SceneClipboard();
            h.captureMenus();
        }

        ~PanelPadMenu() override { sSceneClipboard = SceneClipboard(); }

        PadPanelHarness h;
    };

    struct Item
    {
        int id;
        juce::String text;
        bool enabled;
    };

    std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            EXPECT_FALSE (item.isSeparator);
            EXPECT_FALSE (item.isTicked);
            EXPECT_EQ (item.subMenu, nullptr);
            items.push_back ({ item.itemID, item.text, item.isEnabled });
        }
        return items;
    }

    void setSettings (PatternScene& s, float pitch, float attack, float release, float chance, bool reverse,
                      bool preserve, float threshold, bool grid, int gridDiv, int bars)
    {
        s.setPlaybackValues ({ pitch, attack, release, chance, reverse, preserve });
        s.setSlicingValues ({ threshold, grid, gridDiv, bars });
    }
}

TEST_F (PanelPadMenu, ItemsFollowTheLockAndTheClipboard)
{
    ASSERT_EQ (h.loadLoop(), DalkoAudioProcessor::LoadResult::loaded);

    struct Case { bool clipboard; bool locked; std::vector<Item> items; };
    const Case cases[] = {
        { true,  false, { { 1, "COPY", true }, { 2, "PASTE", true },            { 4, "CLEAR", true } } },
        { true,  true,  { { 1, "COPY", true }, { 2, "UNLOCK TO PASTE", false }, { 4, "UNLOCK TO CLEAR", false } } },
        { false, false, { { 1, "COPY", true }, { 4, "CLEAR", true } } },
        { false, true,  { { 1, "COPY", true }, { 4, "UNLOCK TO CLEAR", false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("clipboard ") + (c.clipboard ? "full" : "empty") + (c.locked ? ", locked" : ", unlocked"));
        sSceneClipboard.hasData = c.clipboard;

        // The lock is set the way the user sets it: a click on the pad's lock.
        auto& lock = h.panel->lockButtons[4];
        if (lock.getToggleState() != c.locked)
            h.click (lock);
        ASSERT_EQ (h.processor.padLocks[4].load(), c.locked);

        const int before = h.menusShown;
        h.rightClick (h.panel->padButtons[4]);
        ASSERT_EQ (h.menusShown, before + 1);

        const auto items = itemsOf (h.lastMenu);
        ASSERT_EQ (items.size(), c.items.size());
        for (size_t k = 0; k < items.size(); ++k)
        {
            EXPECT_EQ (items[k].id, c.items[k].id);
            EXPECT_EQ (items[k].text, c.items[k].text);
            EXPECT_EQ (items[k].enabled, c.items[k].enabled);
        }

        // A popup click neither selects the pad nor toggles it.
        EXPECT_EQ (h.processor.activePattern.load(), 0);
        EXPECT_FALSE (h.panel->padButtons[4].getToggleState());
    }
}

TEST_F (PanelPadMenu, CopyTakesAPatternAndOnlyFromAPadWithALoop)
{
    // Nothing loaded: COPY keeps the clipboard as it was, so PASTE is not offered.
    h.choosePadMenuItem (2, 1);
    EXPECT_FALSE (sSceneClipboard.hasData);
    h.rightClick (h.panel->padButtons[2]);
    EXPECT_EQ (itemsOf (h.lastMenu).size(), 2u);

    ASSERT_EQ (h.loadLoop(), DalkoAudioProcessor::LoadResult::loaded);
    auto& s = h.scene (2);
    setSettings (s, 5.0f, 12.0f, 150.0f, 0.5f, true, false, 0.7f, true, 4, 2);
    const auto data = s.sample;

    // A locked pad can still be copied.
    h.click (h.panel->lockButtons[2]);
    h.choosePadMenuItem (2, 1);

    const auto& clip = sSceneClipboard;
    EXPECT_TRUE (clip.hasData);
    EXPECT_EQ (clip.sliceStarts, data->sliceStarts);
    EXPECT_EQ (clip.steps, s.steps);
    EXPECT_EQ (clip.pitch, 5.0f);
    EXPECT_EQ (clip.attack, 12.0f);
    EXPECT_EQ (clip.release, 150.0f);
    EXPECT_EQ (clip.chance, 0.5f);
    EXPECT_TRUE (clip.reverse);
    EXPECT_FALSE (clip.pitchPreserve);
    EXPECT_EQ (clip.threshold, 0.7f);
    EXPECT_TRUE (clip.sliceMode);
    EXPECT_EQ (clip.gridDiv, 4);
    EXPECT_EQ (clip.bars, 2);

    // COPY is no edit: the history stays empty.
    EXPECT_FALSE (h.processor.undoManager.canUndo());
}

TEST_F (PanelPadMenu, PasteOntoAnotherPadTakesEverythingAndUndoesAsOneStep)
{
    ASSERT_EQ (h.loadLoop (8), DalkoAudioProcessor::LoadResult::loaded);
    auto& from = h.scene (0);
    auto& to = h.scene (6);
    setSettings (from, -3.0f, 5.0f, 80.0f, 0.75f, true, false, 0.55f, false, 1, 2);
    from.steps = steps ({ 7, -1, 3, 3, 0, 1, 2, -1 });
    h.choosePadMenuItem (0, 1);

    // Pattern 7 gets a slicing of its own first, so the paste visibly replaces it.
    h.processor.suspendProcessing (true);
    to.sample->sliceStarts = steps ({ 0, 11025, 22050, 33075 });
    to.sample->sliceScores = { 0.5f, 0.5f, 0.5f, 0.5f };
    to.steps = steps ({ 3, 2, 1, 0 });
    h.processor.suspendProcessing (false);
    const auto toBefore = sceneSettings (to);
    const auto toSlicesBefore = to.sample->sliceStarts;
    const auto paramsBefore = h.processor.apvts.copyState().toXmlString();
    const int versionBefore = h.processor.slicingVersion.load();

    h.choosePadMenuItem (6, 2);

    EXPECT_EQ (sceneSettings (to), sceneSettings (from));
    EXPECT_EQ (to.sample->sliceStarts, from.sample->sliceStarts);
    EXPECT_EQ (to.sample->sliceScores.size(), to.sample->sliceStarts.size());
    EXPECT_EQ (to.steps, from.steps);
    EXPECT_EQ (to.sample->bars.load(), 2);
    EXPECT_NEAR (to.sample->bpm.load(), 2 * 4 * 60.0, 1e-9);   // one second of audio over two bars

    // The waveform view is told about pattern 7's slicing although pattern 1
    // stays active, and the host parameters keep showing pattern 1.
    EXPECT_EQ (h.processor.activePattern.load(), 0);
    EXPECT_EQ (h.processor.slicingVersion.load(), versionBefore + 1);
    EXPECT_EQ (h.processor.uiSliceCount.load(), to.sample->sliceStarts.size());
    {
        const juce::ScopedLock sl (h.processor.thumbLock);
        EXPECT_EQ (h.processor.thumbSliceStarts, to.sample->sliceStarts);
    }
    EXPECT_EQ (h.processor.apvts.copyState().toXmlString(), paramsBefore);

    // Three actions in the transaction the right click began.
    const auto actions = currentTransaction (h.processor.undoManager);
    EXPECT_EQ (actions.size(), 3);
    EXPECT_EQ (countOf<SlicingSnapshotAction> (actions), 1);
    EXPECT_EQ (countOf<SceneSnapshotAction> (actions), 1);
    EXPECT_EQ (countOf<PlaybackSnapshotAction> (actions), 1);

    const auto pastedSteps = to.steps;
    const auto pastedSlices = to.sample->sliceStarts;

    h.click (h.panel->undoButton);
    EXPECT_EQ (sceneSettings (to), toBefore);
    EXPECT_EQ (to.sample->sliceStarts, toSlicesBefore);
    EXPECT_EQ (to.steps, steps ({ 3, 2, 1, 0 }));
    EXPECT_EQ (h.processor.activePattern.load(), 6);   // undo shows the edited pattern
    // The tempo written by the paste is part of no action.
    EXPECT_EQ (to.sample->bars.load(), 2);

    h.click (h.panel->redoButton);
    EXPECT_EQ (sceneSettings (to), sceneSettings (from));
    EXPECT_EQ (to.sample->sliceStarts, pastedSlices);
    EXPECT_EQ (to.steps, pastedSteps);
}

TEST_F (PanelPadMenu, PasteOnTheActivePadShowsItsSettingsInTheHostParameters)
{
    ASSERT_EQ (h.loadLoop(), DalkoAudioProcessor::LoadResult::loaded);
    setSettings (h.scene (3), 7.0f, 30.0f, 300.0f, 0.25f, true, false, 0.9f, true, 5, 4);
    h.choosePadMenuItem (3, 1);

    h.click (h.panel->padButtons[9]);
    ASSERT_EQ (h.processor.activePattern.load(), 9);
    h.choosePadMenuItem (9, 2);

    const auto expected = sceneSettings (h.scene (3));
    EXPECT_TRUE (settingsAre (h.processor, 9, expected));
    const auto& ids = patternParameterIds();
    for (int k = 0; k < ids.size(); ++k)
        EXPECT_NEAR (plain (h.processor, ids[k]), expected[(size_t) k], 1e-4f) << ids[k];
}

TEST_F (PanelPadMenu, PasteKeepsOnlyTheSlicesThatFitThisLoop)
{
    ASSERT_EQ (h.loadLoop (8, 44100), DalkoAudioProcessor::LoadResult::loaded);
    auto& to = h.scene (1);
    const auto slicesBefore = to.sample->sliceStarts;
    const auto stepsBefore = to.steps;
    const auto settingsBefore = sceneSettings (to);

    struct Case
    {
        const char* what;
        juce::Array<int> copiedSlices, copiedSteps, slices, steps;
    };
    const Case cases[] = {
        // Copied from a longer loop: nothing fits, so only the settings arrive.
        { "all beyond the end", steps ({ 50000, 60000, 70000 }), steps ({ 2, 1, 0 }), slicesBefore, stepsBefore },
        // Some fit; 0 is put in front, and the step count no longer matches.
        { "partly beyond the end", steps ({ 11025, 30000, 44100, 60000 }), steps ({ 3, 2, 1, 0 }),
          steps ({ 0, 11025, 30000 }), steps ({ 0, 1, 2 }) },
        // Out of order and repeated: sorted and made unique; three steps for three slices are kept.
        { "unsorted with repeats", steps ({ 30000, 0, 30000, 20000 }), steps ({ 2, -1, 1 }),
          steps ({ 0, 20000, 30000 }), steps ({ 2, -1, 1 }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Back to the loaded state through undo, as a user would.
        while (h.processor.undoManager.canUndo())
            h.click (h.panel->undoButton);
        ASSERT_EQ (to.sample->sliceStarts, slicesBefore);
        ASSERT_EQ (to.steps, stepsBefore);

        auto& clip = sSceneClipboard;
        clip = SceneClipboard();
        clip.hasData = true;
        clip.sliceStarts = c.copiedSlices;
        clip.steps = c.copiedSteps;
        clip.pitch = 4.0f;
        clip.release = 90.0f;
        clip.bars = 2;

        h.choosePadMenuItem (1, 2);

        EXPECT_EQ (to.sample->sliceStarts, c.slices);
        EXPECT_EQ (to.sample->sliceScores.size(), c.slices.size());
        EXPECT_EQ (to.steps, c.steps);
        EXPECT_EQ (to.pitch.load(), 4.0f);
        EXPECT_EQ (to.release.load(), 90.0f);
        EXPECT_EQ (to.bars.load(), 2);

        // Pattern 2 is not the active one, yet the panel shows its slicing.
        h.refreshPanel();
        EXPECT_TRUE (h.panel->fileLabel.getText().endsWith ("|   " + juce::String (c.slices.size()) + " slices"))
            << h.panel->fileLabel.getText();

        // All three aspects are recorded even when the slices stayed.
        const auto actions = currentTransaction (h.processor.undoManager);
        EXPECT_EQ (actions.size(), 3);

        h.click (h.panel->undoButton);
        EXPECT_EQ (sceneSettings (to), settingsBefore);
        EXPECT_EQ (to.sample->sliceStarts, slicesBefore);
        EXPECT_EQ (to.steps, stepsBefore);
    }
}

TEST_F (PanelPadMenu, PasteAndClearRefuseOnALockedPadEvenWhenTheMenuOpenedUnlocked)
{
    ASSERT_EQ (h.loadLoop(), DalkoAudioProcessor::LoadResult::loaded);
    h.scene (0).pitch = 9.0f;
    h.choosePadMenuItem (0, 1);

    auto& target = h.scene (5);
    target.steps = steps ({ 5, 4, 3, 2, 1, 0, 7, 6 });
    const auto before = sceneSettings (target);

    for (int item : { 2, 4 })
    {
        SCOPED_TRACE (item);
        h.rightClick (h.panel->padButtons[5]);
        ASSERT_TRUE (itemsOf (h.lastMenu)[1].enabled);

        // The lock goes on while the menu is still open.
        h.click (h.panel->lockButtons[5]);
        auto cb = std::exchange (h.lastMenuCallback, nullptr);
        cb (item);

        EXPECT_EQ (sceneSettings (target), before);
        EXPECT_EQ (target.steps, steps ({ 5, 4, 3, 2, 1, 0, 7, 6 }));
        EXPECT_FALSE (h.processor.undoManager.canUndo());

        h.click (h.panel->lockButtons[5]);
    }

    // Pads without a loop, an empty clipboard and unknown results refuse too.
    PadPanelHarness empty;
    empty.captureMenus();
    empty.choosePadMenuItem (0, 2);
    empty.choosePadMenuItem (0, 4);
    empty.choosePadMenuItem (0, 3);
    EXPECT_TRUE (empty.scene (0).steps.isEmpty());
    EXPECT_FALSE (empty.processor.undoManager.canUndo());

    sSceneClipboard.hasData = false;
    h.choosePadMenuItem (5, 2);
    EXPECT_EQ (sceneSettings (target), before);
    EXPECT_FALSE (h.processor.undoManager.canUndo());
}

TEST_F (PanelPadMenu, ClearRestoresSliceOrderAndUndoBringsTheShuffleBack)
{
    ASSERT_EQ (h.loadLoop (8), DalkoAudioProcessor::LoadResult::loaded);
    auto& s = h.scene (3);
    ASSERT_EQ (s.sample->sliceStarts.size(), 8);
    const auto shuffled = s.steps;   // patterns 2 to 12 come shuffled from a fresh load
    ASSERT_NE (shuffled, steps ({ 0, 1, 2, 3, 4, 5, 6, 7 }));
    const auto settings = sceneSettings (s);

    h.choosePadMenuItem (3, 4);
    EXPECT_EQ (s.steps, steps ({ 0, 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ (sceneSettings (s), settings);
    EXPECT_EQ (h.processor.activePattern.load(), 0);
    EXPECT_EQ (currentTransaction (h.processor.undoManager).size(), 1);

    h.click (h.panel->undoButton);
    EXPECT_EQ (s.steps, shuffled);
    EXPECT_EQ (h.processor.activePattern.load(), 3);

    h.click (h.panel->redoButton);
    EXPECT_EQ (s.steps, steps ({ 0, 1, 2, 3, 4, 5, 6, 7 }));

    // CLEAR never empties a pattern: without slices it leaves one step.
    h.processor.suspendProcessing (true);
    h.scene (8).sample->sliceStarts.clearQuick();
    h.scene (8).sample->sliceScores.clearQuick();
    h.processor.suspendProcessing (false);
    h.choosePadMenuItem (8, 4);
    EXPECT_EQ (h.scene (8).steps, steps ({ 0 }));
}

TEST_F (PanelPadMenu, PasteFromOneInstanceIntoAnother)
{
    // Two instances in one process share the clipboard; the second one's loop
    // is half as long, so only the slices of its first half arrive.
    ASSERT_EQ (h.loadLoop (16, 88200), DalkoAudioProcessor::LoadResult::loaded);
    auto& source = h.scene (2);
    ASSERT_EQ (source.sample->sliceStarts.size(), 16);
    setSettings (source, 2.0f, 3.0f, 44.0f, 0.6f, false, true, 0.3f, false, 2, 2);
    source.steps = steps ({ 0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15 });
    h.choosePadMenuItem (2, 1);

    PadPanelHarness other;
    other.captureMenus();
    ASSERT_EQ (other.loadLoop (8, 44100), DalkoAudioProcessor::LoadResult::loaded);
    other.rightClick (other.panel->padButtons[0]);
    ASSERT_EQ (itemsOf (other.lastMenu).size(), 3u);
    std::exchange (other.lastMenuCallback, nullptr) (2);

    auto& target = other.scene (0);
    juce::Array<int> firstHalf;
    for (auto v : source.sample->sliceStarts)
        if (v < 44100)
            firstHalf.add (v);

    ASSERT_EQ (firstHalf.size(), 9);   // clicks every 5512 samples: the ninth starts at 44096
    EXPECT_EQ (target.sample->sliceStarts, firstHalf);
    EXPECT_EQ (target.steps, steps ({ 0, 1, 2, 3, 4, 5, 6, 7, 8 }));   // 16 copied steps do not fit 9 slices
    EXPECT_TRUE (settingsAre (other.processor, 0, sceneSettings (source)));
    EXPECT_NEAR (plain (other.processor, "release"), 44.0f, 1e-4f);   // pad 1 is active there

    // Each instance keeps its own history.
    EXPECT_TRUE (other.processor.undoManager.canUndo());
    EXPECT_FALSE (h.processor.undoManager.canUndo());
}

//==============================================================================
TEST (PanelPadMenuReal, ShowsTheThemedMenuAndADismissChangesNothing)
{
    sSceneClipboard = SceneClipboard();
    PadPanelHarness h;
    ASSERT_EQ (h.loadLoop(), DalkoAudioProcessor::LoadResult::loaded);
    const auto stepsBefore = h.scene (4).steps;

    auto& desktop = juce::Desktop::getInstance();
    const int windowsBefore = desktop.getNumComponents();

    h.rightClick (h.panel->padButtons[4]);
    runMessageLoopUntil ([&] { return desktop.getNumComponents() > windowsBefore; });
    runMessageLoopFor (200);

    // The menu is a window of its own, drawn in the theme's colours.
    juce::Component* menuWindow = nullptr;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != h.editor.get() && c->isShowing())
            menuWindow = c;

    ASSERT_EQ (desktop.getNumComponents(), windowsBefore + 1);
    ASSERT_NE (menuWindow, nullptr);
    const auto image = menuWindow->createComponentSnapshot (menuWindow->getLocalBounds());
    savePng (image, "pad-menu");
    EXPECT_TRUE (pixelNear (image, 3, image.getHeight() / 2, dalkoBgPanel, 4));
    // COPY and CLEAR: two rows of text in the theme's text colour.
    EXPECT_FALSE (boundsOf (image, image.getBounds(), strong (dalkoText, 40)).isEmpty());

    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return desktop.getNumComponents() == windowsBefore; }));
    runMessageLoopFor (200);
    EXPECT_EQ (h.scene (4).steps, stepsBefore);
    EXPECT_FALSE (sSceneClipboard.hasData);
    EXPECT_FALSE (h.processor.undoManager.canUndo());
}

TEST (PanelPadMenuReal, AMenuLeftOpenWhenTheEditorClosesDoesNothingLater)
{
    sSceneClipboard = SceneClipboard();
    auto h = std::make_unique<PadPanelHarness>();
    ASSERT_EQ (h->loadLoop(), DalkoAudioProcessor::LoadResult::loaded);

    h->rightClick (h->panel->padButtons[1]);
    runMessageLoopFor (100);

    // The window closes, then the menu goes: its result finds no panel.
    h->mouse.reset();
    h->editor.reset();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    runMessageLoopFor (200);
    EXPECT_FALSE (h->processor.undoManager.canUndo());
}
