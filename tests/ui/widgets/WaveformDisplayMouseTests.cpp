// WaveformDisplay marker editing through real mouse events, and file drops.
#include "WidgetTestSupport.h"

#include "ui/widgets/WaveformDisplay.h"

#include <vector>

using namespace dalko::test;

namespace
{
    /** A 400 x 150 view of a 4000-sample loop: ten samples per pixel, a gap of
        40 samples (4 px) between markers. */
    struct WidgetMarkerEditing : ::testing::Test
    {
        // The default markers lie at x 0, 100, 200 and 300. Each report is copied into a vector,
        // so a later edit cannot alter what was recorded.
        WidgetMarkerEditing()
        {
            view.setSize (400, 150);
            setMarkers ({ 0, 1000, 2000, 3000 });
            view.onSlicesEdited = [this] (const juce::Array<int>& m) { reports.emplace_back (m.begin(), m.end()); };
        }

        // Positions are in samples of a 4000-sample loop. Passing empty peaks gives a view without
        // an overview.
        void setMarkers (juce::Array<int> markers, juce::Array<float> peaks = { -0.5f, 0.5f, -0.25f, 0.25f })
        {
            view.setWaveform (std::move (peaks), std::move (markers), 4000);
        }

        // Presses at fromX, visits each x of the path and releases at the last one. An empty path
        // is a press and release without movement.
        void dragFromTo (float fromX, std::initializer_list<float> path)
        {
            mouse.move ({ fromX, 60.0f });
            mouse.press ({ fromX, 60.0f });
            float last = fromX;
            // The assignment inside the braces remembers the point just sent, so that the release
            // happens there and adds no movement of its own.
            for (auto x : path)
                mouse.drag ({ last = x, 60.0f });
            mouse.release ({ last, 60.0f });
            mouse.pause();
        }

        WaveformDisplay view;
        // Must stay below the view: members are built in declaration order and destroyed in
        // reverse, and this one is built from the view.
        DesktopMouse mouse { view };
        std::vector<std::vector<int>> reports;
    };
}

// The press is 1 px beside marker 2, which is at x 200. The result is 2500 and not 2490: the
// marker goes to the pointer itself, and the offset of the press is not kept.
TEST_F (WidgetMarkerEditing, DraggingAMarkerReportsTheNewStartsOnRelease)
{
    mouse.move ({ 201.0f, 60.0f });
    mouse.press ({ 201.0f, 60.0f });
    mouse.drag ({ 230.0f, 60.0f });
    mouse.drag ({ 250.0f, 60.0f });
    EXPECT_TRUE (reports.empty());   // nothing while dragging
    mouse.release ({ 250.0f, 60.0f });

    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0], (std::vector<int> { 0, 1000, 2500, 3000 }));
}

TEST_F (WidgetMarkerEditing, DragsStopAGapAwayFromTheNeighbours)
{
    // A marker is held between predecessor + 40 and successor - 40, and the loop end counts as the
    // last one's successor: 4000 - 40 = 3960. For 1060 between 1000 and 1070 the limits cross,
    // 1040 against 1030, and the lower limit wins.
    struct Case { const char* what; juce::Array<int> markers; float from; float to; std::vector<int> expected; };
    const Case cases[] = {
        { "left onto the predecessor",   { 0, 1000, 2000, 3000 }, 200.0f,  20.0f, { 0, 1000, 1040, 3000 } },
        { "right past the successor",    { 0, 1000, 2000, 3000 }, 200.0f, 350.0f, { 0, 1000, 2960, 3000 } },
        { "last marker to the far right",{ 0, 1000, 2000, 3000 }, 300.0f, 399.0f, { 0, 1000, 2000, 3960 } },
        { "last marker beyond the view", { 0, 1000, 2000, 3000 }, 300.0f, 520.0f, { 0, 1000, 2000, 3960 } },
        { "neighbours closer than two gaps", { 0, 1000, 1060, 1070 }, 106.0f, 300.0f, { 0, 1000, 1040, 1070 } },
        { "first movable marker to the left edge", { 0, 1000, 2000 }, 100.0f, -30.0f, { 0, 40, 2000 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        reports.clear();
        // Restores the list each time, because the previous case has moved a marker in the view.
        setMarkers (c.markers);
        dragFromTo (c.from, { (c.from + c.to) / 2.0f, c.to });
        ASSERT_EQ (reports.size(), 1u);
        EXPECT_EQ (reports[0], c.expected);
    }
}

TEST_F (WidgetMarkerEditing, ReleaseSnapsThenKeepsTheGap)
{
    std::vector<int> asked;
    int snapTo = 0;
    // Records each position it is asked about, which shows that the snap runs once, on release,
    // and not at the press or during the drag.
    view.snapPosition = [&] (int p) { asked.push_back (p); return snapTo; };

    // Moved to 2500, snapped to 2400.
    snapTo = 2400;
    dragFromTo (200.0f, { 250.0f });
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (asked, std::vector<int> ({ 2500 }));
    EXPECT_EQ (reports.back(), (std::vector<int> { 0, 1000, 2400, 3000 }));

    // A snap onto the predecessor is pushed back to predecessor + gap.
    snapTo = 1000;
    // Marker 2 is now at 2400, hence the press at x 240. The drag itself ends at a valid 2300;
    // only the snap to 1000 breaks the gap, so the limits have to be applied again after snapping.
    dragFromTo (240.0f, { 230.0f });
    EXPECT_EQ (reports.back(), (std::vector<int> { 0, 1000, 1040, 3000 }));

    // Pressing and releasing marker 3 without moving still snaps and reports once.
    asked.clear();
    reports.clear();
    snapTo = 3100;
    // The earlier edits are still in the view, so the expected list carries 1040 over from the
    // last drag.
    dragFromTo (300.0f, {});
    EXPECT_EQ (asked, std::vector<int> ({ 3000 }));
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0], (std::vector<int> { 0, 1000, 1040, 3100 }));
}

TEST_F (WidgetMarkerEditing, TheLoopStartCannotBeMoved)
{
    bool snapped = false;
    view.snapPosition = [&] (int p) { snapped = true; return p; };

    // Only 2 px from marker 0, well within reach of a press. It must not be grabbed, and so there
    // is neither a snap nor a report.
    dragFromTo (2.0f, { 50.0f, 120.0f });
    EXPECT_TRUE (reports.empty());
    EXPECT_FALSE (snapped);
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    dragFromTo (100.0f, {});   // marker 1, untouched: the list still starts at 0
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0], (std::vector<int> { 0, 1000, 2000, 3000 }));
}

TEST_F (WidgetMarkerEditing, HitTestPrefersTheLowerIndexAndNeedsLessThanFivePixels)
{
    // Eight samples per pixel on 512 px, so that the distances are exact in
    // float: markers at x 100 and 106, a press at 103 is 3 px from both.
    view.setSize (512, 150);
    // 4096 / 512 = 8 samples per pixel. The drag to x 60 gives 480, and it is marker 1 that moves:
    // equal distances go to the lower index.
    view.setWaveform ({ -0.5f, 0.5f }, { 0, 800, 848, 3000 }, 4096);
    dragFromTo (103.0f, { 60.0f });
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0], (std::vector<int> { 0, 480, 848, 3000 }));

    // Exactly 5 px from marker 3 (at x 300) grabs nothing.
    reports.clear();
    // Back to 400 px and ten samples per pixel, so that marker 3 is again at x 300.
    view.setSize (400, 150);
    setMarkers ({ 0, 1000, 2000, 3000 });
    dragFromTo (305.0f, { 350.0f });
    EXPECT_TRUE (reports.empty());
}

TEST_F (WidgetMarkerEditing, ReplacedListWhileDraggingMovesNothing)
{
    mouse.move ({ 300.0f, 60.0f });
    mouse.press ({ 300.0f, 60.0f });
    // The press has grabbed marker 3, and now the list has two entries. Both the drag and the
    // release have to notice this, or they would reach past the end of the list.
    setMarkers ({ 0, 1000 });   // the owner's new overview has no marker 3
    mouse.drag ({ 350.0f, 60.0f });
    mouse.release ({ 350.0f, 60.0f });
    EXPECT_TRUE (reports.empty());
}

TEST_F (WidgetMarkerEditing, DoubleClickAddsOrDeletesMarkers)
{
    // On empty space: a marker at the click position, in sorted place.
    mouse.doubleClick ({ 250.0f, 60.0f });
    // Stops before back() is called, which is undefined on an empty vector. It does not ask for an
    // exact count.
    ASSERT_FALSE (reports.empty());
    EXPECT_EQ (reports.back(), (std::vector<int> { 0, 1000, 2000, 2500, 3000 }));

    // On a marker: that marker goes.
    reports.clear();
    // Pressing and releasing on a marker reports by itself, as the snap test shows, so the clicks
    // of a double click may add reports before the deletion. Only the last report is compared.
    mouse.doubleClick ({ 201.0f, 60.0f });
    ASSERT_FALSE (reports.empty());
    EXPECT_EQ (reports.back(), (std::vector<int> { 0, 1000, 2500, 3000 }));

    // Within 5 px of the loop start: a new marker at the click.
    reports.clear();
    // The loop start cannot be deleted, so a double click near it adds a marker instead. The new
    // one at 30 is closer than the 40 samples a drag must keep: adding does not apply that gap.
    mouse.doubleClick ({ 3.0f, 60.0f });
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0], (std::vector<int> { 0, 30, 1000, 2500, 3000 }));
}

TEST_F (WidgetMarkerEditing, DoubleClickSnapsAndSkipsDuplicatesButStillReports)
{
    // Integer division rounds down to a multiple of 500: 1700 / 500 = 3, giving 1500.
    view.snapPosition = [] (int p) { return (p / 500) * 500; };

    mouse.doubleClick ({ 170.0f, 60.0f });   // 1700 snaps to 1500
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0], (std::vector<int> { 0, 1000, 1500, 2000, 3000 }));

    mouse.doubleClick ({ 260.0f, 60.0f });   // 2600 snaps to 2500
    mouse.doubleClick ({ 270.0f, 60.0f });   // 2700 snaps to 2500 again: nothing new
    // One report for each double click, since none of the three lands within 5 px of a marker. The
    // third adds nothing and still reports the unchanged list.
    ASSERT_EQ (reports.size(), 3u);
    EXPECT_EQ (reports[1], reports[2]);
    EXPECT_EQ (reports[2], (std::vector<int> { 0, 1000, 1500, 2000, 2500, 3000 }));
}

TEST_F (WidgetMarkerEditing, DoubleClickWithoutOverviewDoesNothing)
{
    // Markers alone are not enough: without peaks there is no overview to edit.
    setMarkers ({ 0, 1000 }, {});
    mouse.doubleClick ({ 250.0f, 60.0f });
    view.setMissingState (true, "gone.wav");
    mouse.doubleClick ({ 250.0f, 60.0f });
    EXPECT_TRUE (reports.empty());
}

// The handlers are called directly, because a view of zero width cannot be hit by a pointer. Its
// width counts as 1 for the conversion, which avoids dividing by zero: x 1 maps to 4000 and is
// limited to 3999, the last sample.
TEST (WidgetWaveformNarrowView, ZeroWidthViewCountsAsOnePixel)
{
    WaveformDisplay view;
    view.setSize (0, 150);
    view.setWaveform ({ -0.5f, 0.5f }, { 0 }, 4000);
    std::vector<std::vector<int>> reports;
    view.onSlicesEdited = [&] (const juce::Array<int>& m) { reports.emplace_back (m.begin(), m.end()); };

    // Every marker sits at x 0; x 1 is then the far end: the last sample.
    view.mouseDoubleClick (mouseEventAt (view, { 1.0f, 10.0f }, {}, 2));
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0], (std::vector<int> { 0, 3999 }));

    // Marker 0 is hit first at x 0 and cannot be moved; nothing is reported.
    view.mouseDown (mouseEventAt (view, { 0.0f, 10.0f }));
    // Marker 1 is within 5 px of the press too and could be moved. The press must settle on marker
    // 0 and not pass on to the next candidate, so the drag has nothing to move.
    view.mouseDrag (mouseEventAt (view, { 1.0f, 10.0f }));
    view.mouseUp (mouseEventAt (view, { 1.0f, 10.0f }));
    EXPECT_EQ (reports.size(), 1u);
}

// The view must be in its missing state before the click, as that is when the button is offered. x
// 394 is the middle of the 788 px width.
TEST (WidgetWaveformRelocate, ButtonRunsOnRelocate)
{
    WaveformDisplay view;
    view.setSize (788, 150);
    int relocations = 0;
    view.onRelocate = [&] { ++relocations; };
    view.setMissingState (true, "kick.wav");

    DesktopMouse mouse (view, DesktopMouse::Source::pen);
    mouse.click ({ 394.0f, 95.0f });
    EXPECT_EQ (relocations, 1);
}

//==============================================================================
namespace
{
    // Gives each test its own temporary folder of real files and records the files handed to the
    // owner. GoogleTest builds a new fixture for every test, so nothing is carried over.
    struct WidgetFileDrops : ::testing::Test
    {
        WidgetFileDrops()
        {
            view.setSize (788, 150);
            view.setAcceptedFileTypes ("*.wav;*.bwf;*.aiff;*.aif;*.flac;*.ogg");
            view.onFileDropped = [this] (const juce::File& f) { dropped.push_back (f); };
            // createTempFile only picks an unused name; the folder exists after createDirectory.
            folder = juce::File::createTempFile ("drops");
            folder.createDirectory();
        }

        // Takes every file a test made with it, also after a failed check.
        ~WidgetFileDrops() override { folder.deleteRecursively(); }

        // Writes a single character, enough for the file to exist. The drop tests depend on names
        // and existence, never on audio content.
        juce::File make (const juce::String& name)
        {
            auto f = folder.getChildFile (name);
            f.replaceWithText ("x");
            return f;
        }

        WaveformDisplay view;
        juce::File folder;
        std::vector<juce::File> dropped;
    };
}

TEST_F (WidgetFileDrops, AcceptsTheGivenTypesIgnoringCase)
{
    // None of these paths needs to exist, since interest in a drag is decided by name alone. One
    // matching file is enough for the whole list. The pattern has to match the end of the name:
    // loop.wav.bak is refused, and so is a file called wav that has no extension.
    struct Case { juce::StringArray files; bool accepted; };
    const Case cases[] = {
        { { "/a/loop.WAV" }, true },
        { { "/a/loop.Flac" }, true },
        { { "/a/loop.aif" }, true },
        { { "/a/loop.AIFF" }, true },
        { { "/a/loop.ogg" }, true },
        { { "/a/loop.OGG" }, true },
        { { "/a/loop.bwf" }, true },
        { { "/a/loop.mp3" }, false },
        { { "/a/loop.wav.bak", "/a/notes.txt" }, false },
        { { "/a/notes.txt", "/a/loop.wav" }, true },
        { { "/a/wav" }, false },
        { {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files.joinIntoString (", "));
        EXPECT_EQ (view.isInterestedInFileDrag (c.files), c.accepted);
    }

    // The types are the owner's: until it names some, no drag is taken.
    WaveformDisplay bare;
    EXPECT_FALSE (bare.isInterestedInFileDrag ({ "/a/loop.wav" }));
    // Taking .ogg and still refusing .wav shows that there is no built-in list beside the owner's.
    bare.setAcceptedFileTypes ("*.ogg");
    EXPECT_TRUE (bare.isInterestedInFileDrag ({ "/a/loop.ogg" }));
    EXPECT_FALSE (bare.isInterestedInFileDrag ({ "/a/loop.wav" }));
}

TEST_F (WidgetFileDrops, HandsOnTheFirstExistingRegularFile)
{
    const auto wav = make ("LOOP.WAV");
    // The order is the point: a directory, a missing file, the wanted file and a second valid one.
    // The first two must be skipped and the last must not be handed on. getChildFile only forms a
    // path, so sub can be created afterwards.
    const juce::StringArray files { folder.getChildFile ("sub").getFullPathName(),
                                    folder.getChildFile ("gone.wav").getFullPathName(),
                                    wav.getFullPathName(),
                                    make ("later.wav").getFullPathName() };
    folder.getChildFile ("sub").createDirectory();

    ASSERT_TRUE (view.isInterestedInFileDrag (files));
    view.fileDragEnter (files, 10, 10);
    view.filesDropped (files, 10, 10);

    ASSERT_EQ (dropped.size(), 1u);
    EXPECT_EQ (dropped[0], wav);
}

TEST_F (WidgetFileDrops, AnyExistingFileCountsOnceTheDragWasAccepted)
{
    const auto text = make ("notes.txt");
    // The text file matches no accepted type and is still handed on. Types are checked while
    // dragging; the drop itself looks only for an existing regular file.
    view.filesDropped ({ text.getFullPathName(), make ("loop.wav").getFullPathName() }, 0, 0);
    ASSERT_EQ (dropped.size(), 1u);
    EXPECT_EQ (dropped[0], text);
}

TEST_F (WidgetFileDrops, NothingExistingPassesNothing)
{
    // A directory, a missing file and a bare name without a folder: none counts as a file to hand
    // on.
    view.filesDropped ({ folder.getFullPathName(), folder.getChildFile ("gone.wav").getFullPathName(), "loop.wav" }, 0, 0);
    EXPECT_TRUE (dropped.empty());

    // The file does exist this time, so the drop gets as far as the callback. Calling an empty
    // std::function would throw.
    view.onFileDropped = nullptr;
    view.filesDropped ({ make ("loop.wav").getFullPathName() }, 0, 0);   // no callback set: nothing happens
}

TEST_F (WidgetFileDrops, DropEndsTheReleaseHint)
{
    const auto wav = make ("loop.wav");
    view.fileDragEnter ({ wav.getFullPathName() }, 0, 0);
    const auto during = render (view);
    // No fileDragExit is sent here, so the drop itself has to clear the hint.
    view.filesDropped ({ wav.getFullPathName() }, 0, 0);
    const auto after = render (view);

    // A view that never saw a drag is the reference. It has no accepted types or callback either,
    // so those settings must not change the picture.
    WaveformDisplay fresh;
    fresh.setSize (788, 150);
    const auto idle = render (fresh);

    // First shows that the hint is visible at all, by one differing pixel in the middle row.
    // Without it the comparison below would also pass for a hint that is never drawn.
    bool differs = false;
    for (int x = 0; x < 788 && ! differs; ++x)
        differs = during.getPixelAt (x, 75) != idle.getPixelAt (x, 75);
    EXPECT_TRUE (differs);

    // Every pixel has to match exactly, so no trace of the hint may stay. ASSERT stops at the
    // first difference instead of listing up to 118200 of them.
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 788; ++x)
            ASSERT_EQ (after.getPixelAt (x, y), idle.getPixelAt (x, y)) << x << ", " << y;
}

TEST (WidgetWaveformHost, NotAbletonLiveHere)
{
    // Only Live refuses drops; this test process is no Live.
    EXPECT_FALSE (WaveformDisplay::isAbletonLiveHost());
}
