// PadButton, LockButton and DkArrowButton: painting in each state and the
// pad's popup click.
#include "WidgetTestSupport.h"

#include "ui/DalkoLookAndFeel.h"
#include "ui/DalkoPalette.h"
#include "ui/widgets/DkArrowButton.h"
#include "ui/widgets/LockButton.h"
#include "ui/widgets/PadButton.h"
#include "ui/widgets/WidgetFonts.h"

using namespace dalko::test;

namespace
{
    // Fully transparent black, the expected colour wherever a lock paints nothing, and the
    // background its word is compared against.
    const juce::Colour clear { 0x00000000 };

    // A pad that counts both callbacks, so a test can see which of the two ways a click went and
    // that it went only one way.
    struct WidgetPadClicks : ::testing::Test
    {
        WidgetPadClicks()
        {
            pad.setSize (59, 46);
            // With this on, JUCE flips the toggle state on an ordinary click, so the state also
            // shows whether a click was handled as a press.
            pad.setClickingTogglesState (true);
            pad.onClick = [this] { ++clicks; };
            pad.onPopupClick = [this] { ++popups; };
        }

        PadButton pad { "3" };
        int clicks = 0, popups = 0;
    };
}

TEST_F (WidgetPadClicks, PopupClicksRunOnPopupClickInsteadOfAPress)
{
    using MK = juce::ModifierKeys;
    // The last three fields are what one click must leave behind: each counter's value and the
    // toggle state.
    struct Case { const char* what; MK mods; int clicks; int popups; bool toggled; };
    const Case cases[] = {
        { "right button",        MK (MK::rightButtonModifier),                   0, 1, false },
        { "control-click",       MK (MK::leftButtonModifier | MK::ctrlModifier), 0, 1, false },
        { "plain left click",    MK (MK::leftButtonModifier),                    1, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // One pad serves every row, so the counters start again at 0; without this the second row
        // would read 2 popups instead of 1.
        clicks = popups = 0;
        // Unnotified, because a notified change of state would run onClick and count as a click
        // before the mouse has moved.
        pad.setToggleState (false, juce::dontSendNotification);

        DesktopMouse mouse (pad, DesktopMouse::Source::pen);
        mouse.click ({ 30.0f, 23.0f }, c.mods);
        EXPECT_EQ (clicks, c.clicks);
        EXPECT_EQ (popups, c.popups);
        EXPECT_EQ (pad.getToggleState(), c.toggled);
    }
}

TEST_F (WidgetPadClicks, UnsetPopupCallbackDoesNothing)
{
    // With no handler a right click must neither call through the empty callback nor fall back to
    // a press, which would count a click and switch the pad on.
    pad.onPopupClick = nullptr;
    DesktopMouse mouse (pad, DesktopMouse::Source::pen);
    mouse.click ({ 30.0f, 23.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (pad.getToggleState());
}

TEST (WidgetPadPaint, NormalToggledAndHovered)
{
    // The theme draws the face from the colours the panel sets.
    DalkoLookAndFeel theme;
    PadButton pad ("7");
    // Declared after the theme and the pad, so it is destroyed first, while both still exist.
    ScopedLookAndFeel scoped (pad, theme);
    pad.setComponentID ("num");
    pad.setSize (59, 46);
    pad.setColour (juce::TextButton::buttonColourId, dalkoBgPanel);
    pad.setColour (juce::TextButton::buttonOnColourId, dalkoSteel.withAlpha ((juce::uint8) 0xe6));
    pad.setColour (juce::TextButton::textColourOffId, dalkoDim);
    pad.setColour (juce::TextButton::textColourOnId, dalkoBgDark);

    const auto normal = render (pad);
    pad.setState (juce::Button::buttonOver);
    const auto hovered = render (pad);
    // Back from hover before toggling, or the toggled picture would mix the two states.
    pad.setState (juce::Button::buttonNormal);
    pad.setToggleState (true, juce::dontSendNotification);
    const auto toggled = render (pad);
    savePng (normal, "pad-normal");
    savePng (hovered, "pad-hovered");
    savePng (toggled, "pad-toggled");

    // (8, 8) lies inside the face but away from the centred number, so these three samples read
    // the face colour alone.
    EXPECT_TRUE (pixelNear (normal, 8, 8, dalkoBgPanel, 1));
    EXPECT_TRUE (pixelNear (hovered, 8, 8, dalkoBgPanel.brighter (0.15f), 1));
    EXPECT_TRUE (pixelNear (toggled, 8, 8, dalkoSteel.withAlpha ((juce::uint8) 0xe6), 3));   // unpremultiplied: a little rounding

    // The number in the theme's numbers font, dim when off, dark when on.
    EXPECT_TRUE (showsText (normal, { 6, 6, 47, 34 }, { 0.0f, 0.0f, 59.0f, 46.0f }, "7",
                            theme.numbersFont (14.0f), dalkoDim, dalkoBgPanel,
                            juce::Justification::centred, TextCall::drawFittedText));
    // A looser check than the one for the off state: it asks only that some pixels in the number's
    // area have the dark text colour.
    EXPECT_FALSE (boundsOf (toggled, { 6, 6, 47, 34 }, strong (dalkoBgDark, 40)).isEmpty());
}

//==============================================================================
TEST (WidgetLockPaint, OpenAndClosedAtTheEditorsSize)
{
    LockButton lock;
    lock.setSize (38, 12);
    EXPECT_EQ (lock.getName(), "lock");
    EXPECT_EQ (lock.lockColour, dalkoSpark);
    // Changed from the default just checked, so the closed samples below also prove that painting
    // reads this field.
    lock.lockColour = dalkoSteel;

    // 12 px high: a 9 px box from y 1.5; open: outline 1 px about (0.5, 2).
    const auto open = render (lock);
    lock.setState (juce::Button::buttonOver);
    const auto openHovered = render (lock);
    lock.setState (juce::Button::buttonNormal);
    lock.setToggleState (true, juce::dontSendNotification);
    const auto closed = render (lock);
    lock.setState (juce::Button::buttonOver);
    const auto closedHovered = render (lock);
    savePng (open, "lock-open");
    savePng (openHovered, "lock-open-hovered");
    savePng (closed, "lock-closed");

    EXPECT_TRUE (pixelNear (open, 0, 6, juce::Colour (0xff666666), 1));
    // The box is 9 px wide from x 0, so the outline fills columns 0 and 8 and leaves the middle,
    // (4, 6), empty.
    EXPECT_TRUE (pixelNear (open, 8, 6, juce::Colour (0xff666666), 1));
    EXPECT_TRUE (pixelNear (open, 4, 6, clear, 1));
    EXPECT_TRUE (pixelNear (openHovered, 0, 6, juce::Colour (0xffaaaaaa), 1));

    EXPECT_TRUE (pixelNear (closed, 4, 6, dalkoSteel, 1));
    EXPECT_TRUE (pixelNear (closed, 0, 6, dalkoSteel, 1));
    // x 10 is in the gap between the box, which ends at 9, and the word, which starts at 12.
    EXPECT_TRUE (pixelNear (closed, 10, 6, clear, 1));
    // Hover lightens an open lock's outline but must leave a closed lock unchanged in every pixel.
    // ASSERT stops at the first difference instead of reporting up to 456 of them.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 38; ++x)
            ASSERT_EQ (closedHovered.getPixelAt (x, y), closed.getPixelAt (x, y)) << x << ", " << y;

    // The word: from x 12, left-aligned, dim when open and in the accent when closed.
    const auto openWord = boundsOf (open, { 10, 0, 28, 12 }, [] (juce::Colour c) { return c.getAlpha() > 60; });
    // The checks below search inside this rectangle, and an empty one would let the "no accent
    // colour" check pass without looking at anything.
    ASSERT_FALSE (openWord.isEmpty());
    EXPECT_GE (openWord.getX(), 12);
    EXPECT_LE (openWord.getX(), 13);
    // The same rectangle is searched in both pictures: the open word has dim pixels and no accent
    // ones, the closed word has accent pixels.
    EXPECT_FALSE (boundsOf (open, openWord, strong (dalkoDim, 50)).isEmpty());
    EXPECT_TRUE (boundsOf (open, openWord, strong (dalkoSteel, 50)).isEmpty());
    EXPECT_FALSE (boundsOf (closed, openWord, strong (dalkoSteel, 50)).isEmpty());
    EXPECT_TRUE (showsText (open, { 9, 0, 29, 12 }, { 12.0f, 0.0f, 26.0f, 12.0f }, "lock",
                            dkWidgetFont (7.0f, juce::Font::plain), dalkoDim, clear, juce::Justification::centredLeft));
}

TEST (WidgetLockPaint, BoxFollowsTheHeight)
{
    // The box is centred, top = (height - side) / 2: (20 - 9) / 2 = 5.5 and (8 - 7) / 2 = 0.5. The
    // side stays 9 in the taller button and shrinks to 7 when the height is 8.
    struct Case { int height; float side; float top; };
    const Case cases[] = { { 20, 9.0f, 5.5f }, { 8, 7.0f, 0.5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        LockButton lock;
        lock.setSize (38, c.height);
        lock.setToggleState (true, juce::dontSendNotification);
        const auto image = render (lock);
        savePng (image, "lock-closed-h" + juce::String (c.height));

        // Half rows at the box's top and bottom edges, full rows between.
        const int firstFull = (int) std::ceil (c.top);
        // For height 20 the box runs from 5.5 to 14.5: rows 6 to 13 are full, rows 5 and 14 half
        // covered. For height 8 it runs from 0.5 to 7.5: rows 1 to 6 are full, rows 0 and 7 half.
        const int lastFull = (int) std::floor (c.top + c.side) - 1;
        EXPECT_TRUE (pixelNear (image, 3, firstFull, dalkoSpark, 1));
        EXPECT_TRUE (pixelNear (image, 3, lastFull, dalkoSpark, 1));
        // Half coverage of an opaque fill gives an alpha near 128.
        EXPECT_NEAR (image.getPixelAt (3, firstFull - 1).getAlpha(), 128, 10);
        EXPECT_NEAR (image.getPixelAt (3, lastFull + 1).getAlpha(), 128, 10);
        // The last column inside the box is filled and the next one empty, so the width equals the
        // side: columns 8 and 9 for a side of 9.
        EXPECT_TRUE (pixelNear (image, (int) c.side - 1, firstFull + 1, dalkoSpark, 1));
        EXPECT_EQ (image.getPixelAt ((int) c.side, firstFull + 1).getAlpha(), 0);
    }
}

TEST (WidgetLockClicks, ClickTogglesTheLock)
{
    // Unlike the pad above, the lock is not told to toggle on clicks here, so it has to do that by
    // itself. The second click shows that it also switches back.
    LockButton lock;
    lock.setSize (38, 12);
    DesktopMouse mouse (lock, DesktopMouse::Source::pen);
    mouse.click ({ 5.0f, 6.0f });
    EXPECT_TRUE (lock.getToggleState());
    mouse.click ({ 5.0f, 6.0f });
    EXPECT_FALSE (lock.getToggleState());
}

//==============================================================================
namespace
{
    // Draws one arrow, built afresh for each call. The look-and-feel belongs to the caller and
    // keeps its records between calls, so a test that counts backgrounds needs one of its own.
    juce::Image renderArrow (bool redo, int w, int h, BareLookAndFeel& lnf, bool enabled = true)
    {
        DkArrowButton arrow (redo);
        arrow.setSize (w, h);
        arrow.setColour (juce::TextButton::buttonColourId, dalkoBgPanel);
        arrow.setColour (juce::TextButton::textColourOffId, dalkoDim);
        arrow.setEnabled (enabled);
        ScopedLookAndFeel scoped (arrow, lnf);
        return render (arrow);
    }
}

TEST (WidgetArrowPaint, UndoArrowShape)
{
    BareLookAndFeel lnf;
    const auto undo = renderArrow (false, 24, 24, lnf);
    savePng (undo, "arrow-undo-bare-24");

    // The background came from the look-and-feel with the button's colour.
    EXPECT_EQ (lnf.backgrounds, 1);
    EXPECT_EQ (lnf.lastColour, dalkoBgPanel);

    // r = 6.72 about (12, 12), stroke 1.8: the top of the arc crosses (12, 5.28),
    // the bottom (12, 18.72) is the opening.
    EXPECT_GT (undo.getPixelAt (12, 5).getAlpha(), 150);
    // The alpha is forced to 255 so that only the colour is compared, not how much of the pixel
    // the stroke covers.
    EXPECT_TRUE (colourNear (undo.getPixelAt (12, 5).withAlpha ((juce::uint8) 255), dalkoDim, 6));
    EXPECT_GT (undo.getPixelAt (5, 12).getAlpha(), 150);    // left side
    // The stroke reaches 0.9 px to each side of the radius, from 17.82 to 19.62 here, so column 18
    // is fully covered; on the left, 4.38 to 6.18 covers column 5.
    EXPECT_GT (undo.getPixelAt (18, 12).getAlpha(), 150);   // right side
    EXPECT_EQ (undo.getPixelAt (12, 18).getAlpha(), 0);
    EXPECT_EQ (undo.getPixelAt (12, 12).getAlpha(), 0);

    // The head (length 5.712, base 5.04) is centred on the lower-left end
    // E = (6.85, 16.32) and points on round the circle, down and to the right:
    // base corners (3.09, 15.75) and (6.95, 12.51), tip (8.69, 18.51). Pointing
    // the other way it would reach (6.76, 20.13); the lower-right end has no head.
    EXPECT_GT (undo.getPixelAt (6, 16).getAlpha(), 200);
    // This pixel's centre is about 8.28 px from (12, 12), beyond the stroke's outer edge at 6.72 +
    // 0.9 = 7.62, so only the head can colour it.
    EXPECT_GT (undo.getPixelAt (4, 15).getAlpha(), 60);
    EXPECT_LT (undo.getPixelAt (7, 19).getAlpha(), 30);
    // The mirror image of (4, 15), since 23 - 4 = 19: a head on the wrong end would show here.
    EXPECT_EQ (undo.getPixelAt (19, 15).getAlpha(), 0);
}

TEST (WidgetArrowPaint, RedoMirrorsUndoAndDisabledDims)
{
    BareLookAndFeel lnf;
    const auto undo = renderArrow (false, 24, 24, lnf);
    const auto redo = renderArrow (true, 24, 24, lnf);
    savePng (redo, "arrow-redo-bare-24");

    // Counts the pixels the undo arrow touches, because two blank pictures would pass the mirror
    // comparison too.
    int inked = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
        {
            const auto a = undo.getPixelAt (x, y).getAlpha();
            inked += a > 0 ? 1 : 0;
            // Column x of undo matches column 23 - x of redo; the tolerance leaves room for
            // differences in edge smoothing.
            EXPECT_NEAR (redo.getPixelAt (23 - x, y).getAlpha(), a, 8) << x << ", " << y;
        }
    EXPECT_GT (inked, 40);

    const auto disabled = renderArrow (false, 24, 24, lnf, false);
    // The bare background leaves no alpha of its own, so these values are the arrow's alone: 255
    // would become 102. One sample is on the arc and the other on the head, so both parts must
    // dim.
    EXPECT_NEAR (disabled.getPixelAt (12, 5).getAlpha(), 0.4f * undo.getPixelAt (12, 5).getAlpha(), 3.0f);
    EXPECT_NEAR (disabled.getPixelAt (4, 15).getAlpha(), 0.4f * undo.getPixelAt (4, 15).getAlpha(), 3.0f);   // head only
}

TEST (WidgetArrowPaint, HoverAndPressReachTheBackground)
{
    BareLookAndFeel lnf;
    DkArrowButton arrow (false);
    arrow.setSize (24, 28);
    ScopedLookAndFeel scoped (arrow, lnf);

    arrow.setState (juce::Button::buttonOver);
    // The picture is thrown away; drawing is needed only so that the look-and-feel records the
    // flags it is handed.
    render (arrow);
    EXPECT_TRUE (lnf.lastOver);
    EXPECT_FALSE (lnf.lastDown);

    arrow.setState (juce::Button::buttonDown);
    render (arrow);
    EXPECT_TRUE (lnf.lastDown);
}

TEST (WidgetArrowPaint, BothWaysAtTheEditorsSize)
{
    DalkoLookAndFeel theme;

    for (bool redo : { false, true })
    {
        DkArrowButton arrow (redo);
        ScopedLookAndFeel scoped (arrow, theme);
        // Taller than the bare renderings but just as wide: the radius stays 6.72 and only the
        // centre moves down, from 12 to 14.
        arrow.setSize (24, 28);
        arrow.setColour (juce::TextButton::buttonColourId, dalkoBgPanel);
        arrow.setColour (juce::TextButton::textColourOffId, dalkoDim);
        const auto image = render (arrow);
        savePng (image, redo ? "arrow-redo-24x28" : "arrow-undo-24x28");

        // r = 6.72 about (12, 14): the arc's top crosses (12, 7.28).
        EXPECT_GT (image.getPixelAt (12, 7).getRed(), 120);
        // The theme paints a real face behind the arrow, so the empty middle shows the panel
        // colour instead of transparency, and the arc is told apart by its red value, not by
        // alpha.
        EXPECT_TRUE (pixelNear (image, 12, 14, dalkoBgPanel, 1));

        // Saved for looking at only; the amount of dimming is measured on the bare rendering
        // above.
        arrow.setEnabled (false);
        savePng (render (arrow), redo ? "arrow-redo-24x28-disabled" : "arrow-undo-24x28-disabled");
    }
}
