// The panel's layout at its design size, the layout callback, and a panel
// smaller than its design.
#include "PanelTestSupport.h"

using namespace dalko::test;

namespace
{
    class PanelLayout : public PanelFixture {};

    // Bounds are relative to the panel, and the name serves only failure messages. The component
    // pointer is borrowed, so a table must not outlive the panel it was made from.
    struct Place
    {
        juce::String name;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };

    // Returns 31 fixed rows, 14 for knobs and titles and 24 for pads and locks, 69 in all. The
    // numbers are written out instead of derived from the panel's size, so they hold at 820 by 620
    // only.
    std::vector<Place> designPlaces (DalkoEditorContent& c)
    {
        std::vector<Place> places {
            { "presetBox", &c.presetBox, { 124, 8, 232, 28 } },
            { "saveButton", &c.saveButton, { 362, 8, 54, 28 } },
            { "deleteButton", &c.deleteButton, { 420, 8, 44, 28 } },
            { "tempoLabel", &c.tempoLabel, { 464, 8, 166, 28 } },
            { "helpButton", &c.helpButton, { 636, 8, 24, 28 } },
            { "undoButton", &c.undoButton, { 666, 8, 24, 28 } },
            { "redoButton", &c.redoButton, { 696, 8, 24, 28 } },
            { "waveform", &c.waveform, { 16, 55, 788, 150 } },
            { "loadButton", &c.loadButton, { 16, 208, 80, 22 } },
            { "auditionButton", &c.auditionButton, { 102, 206, 28, 26 } },
            { "playButton", &c.playButton, { 136, 208, 44, 22 } },
            { "fileLabel", &c.fileLabel, { 190, 205, 352, 28 } },
            { "editScopeLabel", &c.editScopeLabel, { 552, 205, 40, 28 } },
            { "editScopeButton", &c.editScopeButton, { 596, 208, 84, 22 } },
            { "playModeLabel", &c.playModeLabel, { 690, 205, 40, 28 } },
            { "playModeButton", &c.playModeButton, { 734, 208, 70, 22 } },
            { "sliceModeButton", &c.sliceModeButton, { 20, 361, 122, 28 } },
            { "gridDivLabel", &c.gridDivLabel, { 152, 355, 66, 40 } },
            { "gridDivSelector", &c.gridDivSelector, { 220, 355, 582, 40 } },
            { "snapGridButton", &c.snapGridButton, { 20, 407, 122, 28 } },
            { "snapDivLabel", &c.snapDivLabel, { 152, 401, 66, 40 } },
            { "snapDivSelector", &c.snapDivSelector, { 220, 401, 582, 40 } },
            { "pitchPreserveButton", &c.pitchPreserveButton, { 20, 451, 254, 24 } },
            { "reverseButton", &c.reverseButton, { 282, 451, 254, 24 } },
            { "hostSyncButton", &c.hostSyncButton, { 544, 451, 254, 24 } },
            { "patternsLabel", &c.patternsLabel, { 16, 493, 120, 26 } },
            { "shuffleButton", &c.shuffleButton, { 505, 494, 90, 24 } },
            { "randomizeButton", &c.randomizeButton, { 607, 494, 104, 24 } },
            { "seqButton", &c.seqButton, { 723, 494, 78, 24 } },
            { "padFlashOverlay", &c.padFlashOverlay, { 0, 527, 820, 50 } },
            { "helpOverlay", &c.helpOverlay, { 0, 0, 820, 620 } },
        };

        // Both arrays must keep the same order, because index k pairs a knob with its title.
        juce::Slider* knobs[] = { &c.gainKnob, &c.pitchKnob, &c.attackKnob, &c.releaseKnob, &c.thresholdKnob, &c.barsKnob, &c.chanceKnob };
        juce::Label* titles[] = { &c.gainLabel, &c.pitchLabel, &c.attackLabel, &c.releaseLabel, &c.thresholdLabel, &c.barsLabel, &c.chanceLabel };

        // Seven columns of 112 pixels start at x 16. In column 0 the title spans 16 to 128 and the
        // knob 33 to 111, both centred on 72, with the title starting at y 327 where the knob
        // ends.
        for (int k = 0; k < 7; ++k)
        {
            places.push_back ({ "knob " + juce::String (k), knobs[k], { 33 + 112 * k, 249, 78, 78 } });
            places.push_back ({ "title " + juce::String (k), titles[k], { 16 + 112 * k, 327, 112, 14 } });
        }

        // Pads repeat every 65 pixels and are 59 wide, leaving gaps of 6; pad index 11 starts at
        // 19 + 715 = 734. Each lock sits 4 pixels in from its pad's left edge and ends 2 above its
        // bottom.
        for (int i = 0; i < 12; ++i)
        {
            places.push_back ({ "pad " + juce::String (i), &c.padButtons[(size_t) i], { 19 + 65 * i, 529, 59, 46 } });
            places.push_back ({ "lock " + juce::String (i), &c.lockButtons[(size_t) i], { 23 + 65 * i, 561, 38, 12 } });
        }

        return places;
    }
}

TEST_F (PanelLayout, EveryControlLandsOnItsRectangleAtTheDesignSize)
{
    const auto places = designPlaces (*panel);
    EXPECT_EQ (places.size(), 69u);   // every child of the panel has a row

    for (const auto& place : places)
        EXPECT_EQ (place.component->getBounds(), place.bounds) << place.name;
}

// Counts the layout passes and records two rectangles from inside the callback, which shows
// whether the children were already placed when it ran.
TEST_F (PanelLayout, OnLayoutRunsOncePerPassAfterEveryChildIsPlaced)
{
    auto& c = *panel;
    int calls = 0;
    juce::Rectangle<int> overlayWhenCalled, padWhenCalled;

    c.onLayout = [&]
    {
        ++calls;
        overlayWhenCalled = c.helpOverlay.getBounds();
        // The last pad and the help overlay stand in for all the children; if the callback ran too
        // early, they would still hold older bounds.
        padWhenCalled = c.padButtons[11].getBounds();
    };

    c.setSize (820, 620);   // no change of size, no pass
    EXPECT_EQ (calls, 0);

    // Calling resized() directly forces a pass at an unchanged size, which setSize() would skip.
    c.resized();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (overlayWhenCalled, juce::Rectangle<int> (0, 0, 820, 620));
    EXPECT_EQ (padWhenCalled, juce::Rectangle<int> (734, 529, 59, 46));

    c.setSize (900, 700);
    EXPECT_EQ (calls, 2);
    // The overlay follows the panel's full size, so it is not tied to the 820 by 620 design.
    EXPECT_EQ (overlayWhenCalled, juce::Rectangle<int> (0, 0, 900, 700));
    EXPECT_EQ (c.getChildComponent (c.getNumChildComponents() - 1), &c.helpOverlay);

    // Back at the design size every rectangle is the table's again.
    c.setSize (820, 620);
    EXPECT_EQ (calls, 3);
    // Having been through another size must leave no trace: a pass depends on the current size and
    // not on the bounds before it.
    for (const auto& place : designPlaces (c))
        EXPECT_EQ (place.component->getBounds(), place.bounds) << place.name;
}

// The sizes cover a panel too small both ways, one with no area, and one too narrow but fairly
// tall, since widths and heights run out separately.
TEST_F (PanelLayout, ASmallPanelGivesEmptyRectanglesNeverNegativeOnes)
{
    auto& c = *panel;

    for (auto size : { juce::Point<int> (100, 60), juce::Point<int> (0, 0), juce::Point<int> (30, 400) })
    {
        c.setSize (size.x, size.y);
        for (auto* child : c.getChildren())
        {
            EXPECT_GE (child->getWidth(), 0);
            EXPECT_GE (child->getHeight(), 0);
        }

        // Painting at that size draws without touching anything outside.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, size.x), juce::jmax (1, size.y), true);
        juce::Graphics g (image);
        // Paints the panel with its children. No expectation follows, so trouble here would show
        // as a crash or a failed assertion. In the 0 by 0 case the image still has one pixel, as
        // an image needs some area.
        c.paintEntireComponent (g, false);
    }
}
