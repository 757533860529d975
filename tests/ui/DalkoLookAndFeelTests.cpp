/*
 * Tests the theme by drawing widgets into ARGB images and reading the pixels back. One helper
 * paints a real component through the theme, another calls a single drawing method with chosen
 * arguments, and both save a picture before they return the image. The checks then compare single
 * pixels within a tolerance, measure the extent and colour of the text, or match a whole image
 * against text drawn in a known font. A widget that is given the fixture's theme has it taken off
 * again at the end of its test, as JUCE wants no component to refer to a look-and-feel that is
 * being destroyed.
 */
#include <gtest/gtest.h>

#include "compat/FontOptions.h"
#include "ui/DalkoLookAndFeel.h"
#include "ui/DalkoPalette.h"
#include "support/PngFiles.h"

#include <cmath>

// The theme drawn for real into images. Every rendering is also written as a
// PNG under /tmp/dalko-theme so a person can look at it.

namespace
{
    const juce::Colour transparent { 0x00000000 };

    juce::File pictureFolder()
    {
        // Asking for a folder that already exists does nothing, so this can run before each
        // picture. The result is not checked: the pictures are for the eye, and no assertion
        // depends on them.
        auto dir = juce::File ("/tmp/dalko-theme");
        dir.createDirectory();
        return dir;
    }

    void savePicture (const juce::Image& image, const juce::String& name)
    {
        // Pixel-sized widgets are hard to judge by eye: a 4x copy beside it.
        dalko::test::writePngWithZoom (image, pictureFolder(), name);
    }

    /** Paints the component (with its children) into an image of its size, over an optional backdrop. */
    juce::Image render (juce::Component& c, const juce::String& name, juce::Colour backdrop = transparent)
    {
        // The image takes the component's current size, so a test has to call setSize before it
        // renders.
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        {
            // The Graphics lives in a scope of its own so that drawing is finished before the
            // image is saved and handed back.
            juce::Graphics g (image);
            g.fillAll (backdrop);
            c.paintEntireComponent (g, false);
        }
        savePicture (image, name);
        return image;
    }

    // For states that are easier to pass as arguments than to bring about in a live widget, such
    // as hovered and pressed at once. The callback draws on top of the backdrop, which is already
    // filled in.
    template <typename Draw>
    juce::Image renderDirect (int w, int h, const juce::String& name, Draw&& draw, juce::Colour backdrop = transparent)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (image);
            g.fillAll (backdrop);
            draw (g);
        }
        savePicture (image, name);
        return image;
    }

    int channelDistance (juce::Colour a, juce::Colour b)
    {
        // The largest difference in one channel, alpha included, not a sum: greys of 30 and 33 are
        // 3 apart, however many channels differ.
        return juce::jmax (std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                           std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
    }

    ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 2)
    {
        // Returning an AssertionResult puts both colours into the failure message, where a plain
        // bool would just report false.
        if (channelDistance (actual, expected) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel " << actual.toDisplayString (true)
                                             << ", expected " << expected.toDisplayString (true);
    }

    /** Pixels that differ from the backdrop colour: the ink of whatever was drawn on it. */
    juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area, juce::Colour backdrop)
    {
        // A difference of up to 24 counts as backdrop, which drops the faintest antialiased
        // fringe. The pixels are added unmerged since just their common bounds are wanted, and
        // these are empty when nothing was drawn. The area should stay inside the image: pixels
        // beyond it read as transparent black and would count as ink on an opaque backdrop.
        juce::RectangleList<int> ink;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (channelDistance (image.getPixelAt (x, y), backdrop) > 24)
                    ink.addWithoutMerging ({ x, y, 1, 1 });
        return ink.getBounds();
    }

    /** How far towards `ink` the inked pixels of an area reach from `backdrop`
        (0 = none, 1 = fully covered), failing if some pixel is not a blend of the two. */
    float strongestBlend (const juce::Image& image, juce::Rectangle<int> area, juce::Colour backdrop, juce::Colour ink)
    {
        // Each pixel is projected onto the straight line from backdrop to ink in RGB space. The
        // dot product divided by the squared length gives 0 at the backdrop and 1 at the ink:
        // between black and white, a grey of 128 gives 128 / 255, about 0.5. The two colours must
        // differ, or len2 is zero.
        const float dr = (float) ink.getRed() - backdrop.getRed();
        const float dg = (float) ink.getGreen() - backdrop.getGreen();
        const float db = (float) ink.getBlue() - backdrop.getBlue();
        const float len2 = dr * dr + dg * dg + db * db;
        float best = 0.0f;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                const float t = ((p.getRed() - backdrop.getRed()) * dr + (p.getGreen() - backdrop.getGreen()) * dg
                                  + (p.getBlue() - backdrop.getBlue()) * db) / len2;
                // The clamp measures a pixel that lies past either end against that end colour.
                // The value kept in best is not clamped, so rounding may take the result slightly
                // above 1.
                const auto onLine = backdrop.interpolatedWith (ink, juce::jlimit (0.0f, 1.0f, t));
                EXPECT_LE (channelDistance (p, onLine), 6) << "pixel " << x << "," << y << " "
                                                           << p.toDisplayString (true) << " is no blend";
                best = juce::jmax (best, t);
            }
        return best;
    }

    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        // Sizes are compared first, so that the loops read inside both images. Pixels must then
        // match exactly, which works because the two images come from the same renderer with the
        // same font, area and colours.
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    /** One line of text fitted into an area over a flat backdrop: what a themed
        label or button should look like, to tell which font and justification it used. */
    juce::Image textReference (juce::Rectangle<int> size, juce::Colour backdrop, const juce::Font& font,
                               const juce::String& text, juce::Rectangle<int> area,
                               juce::Justification justification, juce::Colour colour)
    {
        // Only the width and height of size are used. For an exact match, the area and
        // justification must be those the widget ends up using, borders included.
        juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (backdrop);
        g.setColour (colour);
        g.setFont (font);
        g.drawFittedText (text, area, justification, 1);
        return image;
    }

    /** Point at angle a (0 at twelve o'clock, clockwise) and radius r around (cx, cy), as a pixel. */
    juce::Point<int> polarPixel (float cx, float cy, float r, float a)
    {
        // The sine goes to x and the cosine is subtracted from y because angle 0 points up while
        // image rows count downwards. Around (39, 39) with radius 12.19, angle 0 gives (39,
        // 26.81), hence pixel (39, 26).
        return { (int) std::floor (cx + r * std::sin (a)), (int) std::floor (cy - r * std::cos (a)) };
    }

    struct ThemeTest : public ::testing::Test
    {
        // GoogleTest builds a new fixture for each test, so a change made to the theme in one test
        // can't reach another.
        DalkoLookAndFeel theme;
    };

    /** The theme as it is when the embedded font could not be made. */
    struct ThemeWithoutJost : public DalkoLookAndFeel
    {
        // The base constructor has already run in full at this point, so apart from the typeface
        // the theme is set up as usual.
        ThemeWithoutJost() { jostTypeface = nullptr; }
    };
}

//==============================================================================
TEST_F (ThemeTest, LettersFontIsVerdanaTenPlainWithThemeKerning)
{
    const auto f = theme.lettersFont();
    EXPECT_EQ (f.getTypefaceName(), "Verdana");
    EXPECT_FLOAT_EQ (f.getHeight(), 10.0f);
    EXPECT_EQ (f.getStyleFlags(), juce::Font::plain);
    // JUCE takes extra kerning as a proportion of the font height: 0.08 at height 10 adds 0.8 of a
    // pixel per letter.
    EXPECT_FLOAT_EQ (f.getExtraKerningFactor(), 0.08f);
}

TEST_F (ThemeTest, NumbersFontIsTheEmbeddedJostAtTheAskedHeight)
{
    // Two heights show that the argument is really used; a fixed size of 14 would fail on the
    // second.
    for (float height : { 14.0f, 9.5f })
    {
        const auto f = theme.numbersFont (height);
        EXPECT_EQ (f.getTypefaceName(), "Jost");
        EXPECT_EQ (f.getTypefaceStyle(), "Medium");
        ASSERT_NE (f.getTypefacePtr(), nullptr);
        EXPECT_EQ (f.getTypefacePtr()->getName(), "Jost");
        EXPECT_FLOAT_EQ (f.getHeight(), height);
        EXPECT_FLOAT_EQ (f.getExtraKerningFactor(), 0.08f);
    }

    // Figures really come from the embedded outlines.
    juce::Path eight;
    theme.numbersFont (14.0f).getTypefacePtr()->getOutlineForGlyph ('8', eight);
    EXPECT_FALSE (eight.isEmpty());
}

TEST (Theme, NumbersFontWithoutTheTypefaceIsVerdana)
{
    // A plain TEST, because this one needs its own variant of the theme instead of the fixture's.
    const ThemeWithoutJost theme;
    const auto f = theme.numbersFont (14.0f);
    EXPECT_EQ (f.getTypefaceName(), "Verdana");
    EXPECT_FLOAT_EQ (f.getHeight(), 14.0f);
    EXPECT_EQ (f.getStyleFlags(), juce::Font::plain);
    EXPECT_FLOAT_EQ (f.getExtraKerningFactor(), 0.08f);
}

TEST_F (ThemeTest, SetsItsNineteenColours)
{
    const std::pair<int, juce::uint32> table[] = {
        { juce::PopupMenu::backgroundColourId,            0xff1e1e1e },
        { juce::PopupMenu::textColourId,                  0xfff7f7f7 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff333333 },
        { juce::PopupMenu::highlightedTextColourId,       0xffffffff },
        { juce::AlertWindow::backgroundColourId,          0xff1e1e1e },
        { juce::AlertWindow::textColourId,                0xfff7f7f7 },
        { juce::AlertWindow::outlineColourId,             0xff444444 },
        { juce::TextEditor::backgroundColourId,           0xff141414 },
        { juce::TextEditor::textColourId,                 0xfff7f7f7 },
        { juce::TextEditor::outlineColourId,              0xff444444 },
        { juce::TextEditor::focusedOutlineColourId,       0xff66c1dc },
        { juce::TextButton::buttonColourId,               0xff1e1e1e },
        { juce::TextButton::textColourOffId,              0xffb4b4b4 },
        { juce::TextButton::textColourOnId,               0xff000000 },
        { juce::ComboBox::backgroundColourId,             0xff141414 },
        { juce::ComboBox::textColourId,                   0xfff7f7f7 },
        { juce::ComboBox::outlineColourId,                0xff333333 },
        { juce::ScrollBar::thumbColourId,                 0xff444444 },
        { juce::Label::textColourId,                      0xffb4b4b4 },
    };

    // The id goes into the message because the loop would otherwise not tell which row failed.
    for (const auto& [id, argb] : table)
        EXPECT_EQ (theme.findColour (id).getARGB(), argb) << "colour id 0x" << std::hex << id;
}

//==============================================================================
// JUCE's own chooser box, shown where no platform dialog exists, in the
// dialogs' colours rather than the default scheme's blue-grey.
TEST_F (ThemeTest, TheChooserBoxTakesTheDialogColours)
{
    const std::pair<int, juce::uint32> table[] = {
        { juce::ResizableWindow::backgroundColourId,                        0xff1e1e1e },
        { juce::FileChooserDialogBox::titleTextColourId,                    0xfff7f7f7 },
        { juce::FileBrowserComponent::currentPathBoxBackgroundColourId,     0xff141414 },
        { juce::FileBrowserComponent::currentPathBoxTextColourId,           0xfff7f7f7 },
        { juce::FileBrowserComponent::currentPathBoxArrowColourId,          0xffb4b4b4 },
        { juce::FileBrowserComponent::filenameBoxBackgroundColourId,        0xff141414 },
        { juce::FileBrowserComponent::filenameBoxTextColourId,              0xfff7f7f7 },
        { juce::DirectoryContentsDisplayComponent::highlightColourId,       0xff333333 },
        { juce::DirectoryContentsDisplayComponent::textColourId,            0xfff7f7f7 },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, 0xffffffff },
        { juce::ListBox::backgroundColourId,                                0xff141414 },
        { juce::ListBox::outlineColourId,                                   0xff444444 },
        { juce::ListBox::textColourId,                                      0xfff7f7f7 },
        { juce::ScrollBar::trackColourId,                                   0xff141414 },
    };

    for (const auto& [id, argb] : table)
        EXPECT_EQ (theme.findColour (id).getARGB(), argb) << "colour id 0x" << std::hex << id;
}

TEST_F (ThemeTest, ButtonBackgroundIsARoundedFillWithABrighterOutline)
{
    const auto base = dalkoBgPanel;
    // The button is never made hovered or pressed itself; those states go in as arguments below.
    juce::TextButton button;
    button.setSize (100, 24);

    struct State { const char* name; bool hovered, down; juce::Colour fill; };
    // In the last row the fill is brightened first and darkened after, and the two do not cancel
    // out: a grey of 30 rises to about 60 and falls back to about 52. Each state therefore has a
    // fill of its own.
    const State states[] = {
        { "button-normal",  false, false, base },
        { "button-hovered", true,  false, base.brighter (0.15f) },
        { "button-pressed", false, true,  base.darker (0.15f) },
        { "button-hovered-pressed", true, true, base.brighter (0.15f).darker (0.15f) },
    };

    for (const auto& s : states)
    {
        SCOPED_TRACE (s.name);
        const auto image = renderDirect (100, 24, s.name, [&] (juce::Graphics& g)
        {
            theme.drawButtonBackground (g, button, base, s.hovered, s.down);
        }, juce::Colours::black);

        // Inside: the fill itself.
        EXPECT_TRUE (near (image.getPixelAt (50, 12), s.fill, 0));
        EXPECT_TRUE (near (image.getPixelAt (2, 2), s.fill, 1));

        // Top and left edge rows: half a pixel of fill, then the 0.7 outline over it.
        const auto expectedEdge = juce::Colours::black.interpolatedWith (s.fill, 0.5f)
                                      .interpolatedWith (s.fill.brighter (0.25f), 0.7f);
        // Traced for a fill of grey 30: half a pixel of it over black gives 15, the outline colour
        // is about 75, and 0.7 of the way from 15 to 75 is 57. The same value holds on the four
        // sides because the shape is inset equally all round.
        EXPECT_TRUE (near (image.getPixelAt (50, 0), expectedEdge, 3));
        EXPECT_TRUE (near (image.getPixelAt (0, 12), expectedEdge, 3));
        EXPECT_TRUE (near (image.getPixelAt (50, 23), expectedEdge, 3));
        EXPECT_TRUE (near (image.getPixelAt (99, 12), expectedEdge, 3));

        // Corner 3: the very corner pixel stays (almost) backdrop.
        for (auto corner : { juce::Point<int> (0, 0), { 99, 0 }, { 0, 23 }, { 99, 23 } })
            EXPECT_LT (image.getPixelAt (corner.x, corner.y).getBrightness(), 0.04f) << corner.toString();
    }
}

TEST_F (ThemeTest, TextButtonTextFollowsToggleStateOnlyAndIgnoresDisabling)
{
    juce::TextButton button ("PLAY");
    button.setLookAndFeel (&theme);
    button.setSize (100, 24);
    // Set on the button itself, where it takes precedence over the look-and-feel, so the toggled
    // fill is a known colour.
    button.setColour (juce::TextButton::buttonOnColourId, dalkoSteel);
    // Stays clear of the outline, so that the blend check meets nothing but fill and letters.
    const auto textArea = juce::Rectangle<int> (20, 4, 60, 16);

    const auto off = render (button, "textbutton-off");
    EXPECT_TRUE (near (off.getPixelAt (5, 12), dalkoBgPanel, 0));
    // Thin antialiased strokes may not cover a single pixel completely, so the test asks for 0.8
    // of the text colour instead of all of it.
    EXPECT_GT (strongestBlend (off, textArea, dalkoBgPanel, dalkoDim), 0.8f);

    // Letters font, centred.
    const auto offInk = inkBounds (off, textArea, dalkoBgPanel);
    EXPECT_NEAR (offInk.getCentreX(), 50, 2);
    EXPECT_NEAR (offInk.getCentreY(), 12, 2);
    // Capitals are lower than the full font height, so text of height 10 fits in 9 rows, while a
    // clearly larger font would not.
    EXPECT_LE (offInk.getHeight(), 9);

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = render (button, "textbutton-toggled");
    EXPECT_TRUE (near (on.getPixelAt (5, 12), dalkoSteel, 0));
    EXPECT_GT (strongestBlend (on, textArea, dalkoSteel, juce::Colours::black), 0.8f);

    // Disabled changes nothing in the drawing.
    button.setEnabled (false);
    const auto disabled = render (button, "textbutton-toggled-disabled");
    // The disabled button is still toggled, so the picture to match is the toggled one. ASSERT
    // ends the test at the first differing pixel instead of reporting up to 2400 of them.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ (disabled.getPixelAt (x, y), on.getPixelAt (x, y)) << x << "," << y;

    button.setLookAndFeel (nullptr);
}

TEST_F (ThemeTest, NumButtonsDrawTheirTextInTheNumbersFont)
{
    juce::TextButton pad ("12");
    // This ID is what makes the theme pick the numbers font; the same button without it gets the
    // letters font, as in the test above.
    pad.setComponentID ("num");
    pad.setLookAndFeel (&theme);
    pad.setSize (40, 40);

    const auto image = render (pad, "textbutton-num");
    const auto ink = inkBounds (image, { 4, 4, 32, 32 }, dalkoBgPanel);
    EXPECT_NEAR (ink.getCentreX(), 20, 2);
    EXPECT_NEAR (ink.getCentreY(), 20, 2);

    // The figures are Jost 14's, not the letters font's.
    const juce::Rectangle<int> inside { 4, 4, 32, 32 };
    // Only the inside is compared, because the reference is flat backdrop and text without the
    // button's outline. A clipped image is a view onto the original pixels; createCopy turns it
    // into an image of its own.
    const auto crop = [&] (const juce::Image& i) { return i.getClippedImage (inside).createCopy(); };
    EXPECT_TRUE (sameImage (crop (image), crop (textReference (pad.getLocalBounds(), dalkoBgPanel, theme.numbersFont (14.0f),
                                                               "12", pad.getLocalBounds(), juce::Justification::centred, dalkoDim))));
    // The counter-check: if both fonts drew the same figures, the match above would prove nothing.
    EXPECT_FALSE (sameImage (crop (image), crop (textReference (pad.getLocalBounds(), dalkoBgPanel, theme.lettersFont(),
                                                                "12", pad.getLocalBounds(), juce::Justification::centred, dalkoDim))));

    pad.setLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (ThemeTest, ComboBoxIsAFlatRoundedBoxWithCentredTextAndNoArrow)
{
    juce::ComboBox box;
    box.setLookAndFeel (&theme);
    box.addItem ("SLICE", 1);
    // Without a selected item the box would have no text, and the ink checks below would find
    // nothing.
    box.setSelectedId (1, juce::dontSendNotification);
    box.setSize (120, 22);

    const auto image = render (box, "combobox", juce::Colours::black);

    EXPECT_TRUE (near (image.getPixelAt (4, 11), dalkoBgMid, 0));
    EXPECT_TRUE (near (image.getPixelAt (60, 0), juce::Colour (0xff333333), 24));
    EXPECT_LT (image.getPixelAt (0, 0).getBrightness(), 0.04f);

    // No arrow or button area on the right: only the flat fill up to the outline.
    EXPECT_TRUE (inkBounds (image, { 96, 2, 22, 18 }, dalkoBgMid).isEmpty());

    const auto ink = inkBounds (image, { 2, 2, 116, 18 }, dalkoBgMid);
    // 60 is the middle of the full 120 pixels. A layout that kept room for an arrow on the right
    // would push the text to the left of it.
    EXPECT_NEAR (ink.getCentreX(), 60, 2);
    EXPECT_NEAR (ink.getCentreY(), 11, 2);
    EXPECT_GT (strongestBlend (image, { 2, 2, 116, 18 }, dalkoBgMid, dalkoText), 0.8f);

    // The text label sits inset by 2 and 1 and carries the letters font.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // An inset of 2 at each side and 1 above and below leaves 120 - 4 = 116 by 22 - 2 = 20.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (2, 1, 116, 20));
    EXPECT_EQ (label->getFont(), theme.lettersFont());

    box.setLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (ThemeTest, LabelsDrawDimTextInTheirOwnJustification)
{
    juce::Label label ({}, "GAIN");
    label.setLookAndFeel (&theme);
    label.setSize (100, 20);
    label.setFont (dalko::makeFont (dalko::FontOptions().withHeight (30.0f)));   // never used: labels always take the theme's font
    label.setJustificationType (juce::Justification::centredLeft);

    const auto image = render (label, "label", dalkoBgDark);
    const auto ink = inkBounds (image, image.getBounds(), dalkoBgDark);
    // The extra 1 stands for the small gap before the first letter's outline, so the ink is
    // expected near column 6.
    EXPECT_NEAR (ink.getX(), 5 + 1, 2);   // the default border is 5 on the left
    EXPECT_LE (ink.getHeight(), 9);
    EXPECT_NEAR (ink.getCentreY(), 10, 2);
    EXPECT_GT (strongestBlend (image, image.getBounds(), dalkoBgDark, dalkoDim), 0.8f);

    label.setEnabled (false);
    const auto disabled = render (label, "label-disabled", dalkoBgDark);
    // Disabled text should reach about half way from backdrop to dim. The two limits rule out both
    // text that has vanished and text drawn at full strength, which scored above 0.8 before.
    const auto reach = strongestBlend (disabled, disabled.getBounds(), dalkoBgDark, dalkoDim);
    EXPECT_GT (reach, 0.3f);
    EXPECT_LT (reach, 0.55f);

    label.setLookAndFeel (nullptr);
}

TEST_F (ThemeTest, NumLabelKeepsItsJustificationWithTheNumbersFont)
{
    juce::Label label ({}, "120.0");
    label.setComponentID ("num");
    label.setLookAndFeel (&theme);
    label.setSize (100, 24);
    label.setJustificationType (juce::Justification::centredRight);

    const auto image = render (label, "label-num", dalkoBgDark);
    const auto ink = inkBounds (image, image.getBounds(), dalkoBgDark);
    EXPECT_NEAR (ink.getRight(), 100 - 5, 2);

    // The reference needs the same text area as the label. JUCE's default border of 5 at the sides
    // and 1 above and below turns 100 x 24 into 90 x 22 at (5, 1).
    const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    EXPECT_TRUE (sameImage (image, textReference (label.getLocalBounds(), dalkoBgDark, theme.numbersFont (14.0f),
                                                  "120.0", textArea, juce::Justification::centredRight, dalkoDim)));
    EXPECT_FALSE (sameImage (image, textReference (label.getLocalBounds(), dalkoBgDark, theme.lettersFont(),
                                                   "120.0", textArea, juce::Justification::centredRight, dalkoDim)));

    label.setLookAndFeel (nullptr);
}

TEST_F (ThemeTest, SliderValueBoxIsCentredInTheNumbersFont)
{
    juce::Slider owner;
    juce::Label label ({}, "0.50");
    // The label gets no look-and-feel of its own and finds the theme through its parent, so it has
    // to be a child of the slider before it is rendered.
    owner.setLookAndFeel (&theme);
    owner.setSize (100, 24);
    owner.addAndMakeVisible (label);
    label.setBounds (0, 0, 100, 24);
    // Neither this ID nor the left justification below may have an effect: having a slider as
    // parent is enough to get the numbers font and centred text.
    label.setComponentID ("something");
    label.setJustificationType (juce::Justification::centredLeft);

    const auto image = render (label, "label-in-slider", dalkoBgDark);
    const auto ink = inkBounds (image, image.getBounds(), dalkoBgDark);
    EXPECT_NEAR (ink.getCentreX(), 50, 2);

    const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    EXPECT_TRUE (sameImage (image, textReference (label.getLocalBounds(), dalkoBgDark, theme.numbersFont (14.0f),
                                                  "0.50", textArea, juce::Justification::centred, dalkoDim)));

    // The slider does not own the label, which was added by reference, so the two are separated
    // while both still exist.
    owner.removeChildComponent (&label);
    owner.setLookAndFeel (nullptr);
}

TEST_F (ThemeTest, FontsAskedForByNameDrawLegibleGlyphs)
{
    // Linux has no Verdana or Courier New; JUCE then draws each glyph from its
    // default sans face, which must be installed for text to appear at all.
    struct Case { const char* name; float height; int style; };
    const Case cases[] = { { "Verdana", 10.0f, juce::Font::plain }, { "Verdana", 12.0f, juce::Font::bold },
                           { "Courier New", 12.0f, juce::Font::plain } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto font = dalko::makeFont (dalko::FontOptions (c.name, c.height, c.style)).withExtraKerningFactor (0.08f);
        const auto image = textReference ({ 120, 24 }, juce::Colours::black, font, "PATTERN 12",
                                          { 0, 0, 120, 24 }, juce::Justification::centred, juce::Colours::white);
        // The height is part of the file name, which keeps the two Verdana pictures from
        // overwriting each other.
        savePicture (image, juce::String ("font-") + c.name + "-" + juce::String (c.height));

        const auto ink = inkBounds (image, image.getBounds(), juce::Colours::black);
        // For height 10 the limits are 5 to 11 rows and at least 40 columns. With no usable face
        // the ink would be empty, and its zero height and width would fail here.
        EXPECT_GE (ink.getHeight(), (int) (c.height * 0.55f));
        EXPECT_LE (ink.getHeight(), (int) c.height + 1);
        EXPECT_GE (ink.getWidth(), (int) (c.height * 4.0f));
        EXPECT_NEAR (ink.getCentreX(), 60, 2);
        EXPECT_GT (strongestBlend (image, image.getBounds(), juce::Colours::black, juce::Colours::white), 0.9f);
    }
}

//==============================================================================
namespace
{
    // Clockwise from the top, the knob starts at 216 degrees and ends at 504, which is 144 in the
    // next turn. That is a sweep of 288 degrees with a gap of 72 centred on the bottom, and the
    // half-way value points straight up at 2 pi.
    constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
    constexpr float endAngle   = juce::MathConstants<float>::pi * 2.8f;

    /** A 78 x 78 knob without a text box, half-way up, drawn as the panel shows it. */
    juce::Image renderKnob (DalkoLookAndFeel& theme, const juce::String& name, const juce::var& accent)
    {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setLookAndFeel (&theme);
        knob.setRotaryParameters (startAngle, endAngle, true);
        knob.setRange (0.0, 1.0);
        knob.setValue (0.5, juce::dontSendNotification);
        // A void accent leaves the property unset, so that the theme has to fall back on its own
        // default colour.
        if (! accent.isVoid())
            knob.getProperties().set ("accentColour", accent);
        knob.setSize (78, 78);

        auto image = render (knob, name, dalkoBgDark);
        knob.setLookAndFeel (nullptr);
        return image;
    }
}

TEST_F (ThemeTest, RotaryKnobDrawsTrackValueArcBodyAndPointer)
{
    struct Case { const char* name; juce::var property; juce::Colour accent; };
    // The colour is cast to int because a juce::var has no unsigned 32-bit type. With an alpha of
    // ff the number turns negative, but its bits stay the same.
    const Case cases[] = {
        { "knob-default", {}, dalkoSteel },
        { "knob-accent",  juce::var ((int) dalkoSpark.getARGB()), dalkoSpark },
    };

    // The sizes hang together: the centre is 78 / 2 = 39, the arc radius 0.84 x 39 = 32.76, the
    // body 0.6 x 32.76 = 19.656 and the pointer 0.62 x 19.656 = 12.18672. A knob of another size
    // needs all four worked out again.
    const float c = 39.0f, radius = 32.76f, body = 19.656f, pointer = 12.18672f;

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        const auto image = renderKnob (theme, k.name, k.property);
        auto at = [&] (juce::Point<int> p) { return image.getPixelAt (p.x, p.y); };
        const float a = startAngle + 0.5f * (endAngle - startAngle);   // straight up

        // Value arc from the start to the value, the bare track beyond it.
        EXPECT_TRUE (near (at (polarPixel (c, c, radius, startAngle + 0.2f)), k.accent, 40));
        // Half a radian at this radius is about 16 pixels along the arc, which keeps this sample
        // and the next well away from the place where the two colours meet.
        EXPECT_TRUE (near (at (polarPixel (c, c, radius, a - 0.5f)), k.accent, 40));
        EXPECT_TRUE (near (at (polarPixel (c, c, radius, a + 0.5f)), juce::Colour (0xff2a2a2a), 12));
        EXPECT_TRUE (near (at (polarPixel (c, c, radius, endAngle - 0.2f)), juce::Colour (0xff2a2a2a), 12));

        // The arc lies on radius 32.76: nothing 3 pixels outside, and the gap at the bottom stays empty.
        EXPECT_TRUE (near (at (polarPixel (c, c, radius + 3.0f, a - 0.5f)), dalkoBgDark, 0));
        EXPECT_TRUE (near (at (polarPixel (c, c, radius, juce::MathConstants<float>::pi)), dalkoBgDark, 0));

        // Body of radius 19.656 with its rim; a pixel well inside is the body colour.
        EXPECT_TRUE (near (image.getPixelAt (48, 48), juce::Colour (0xff1a1a1a), 0));
        // Angle 2.3 is about 132 degrees, towards the lower right and so far from the pointer.
        // There the backdrop shows 1.5 pixels outside the body, while on its edge the rim is
        // brighter than the body colour.
        EXPECT_TRUE (near (at (polarPixel (c, c, body + 1.5f, 2.3f)), dalkoBgDark, 0));
        EXPECT_GT (at (polarPixel (c, c, body, 2.3f)).getBrightness(), juce::Colour (0xff1a1a1a).getBrightness());

        // Pointer straight up to a dot at 12.19 from the centre, nothing beyond the dot.
        EXPECT_TRUE (near (at ({ 38, (int) std::floor (c - pointer) }), k.accent, 2));
        // The centre 39 falls between columns 38 and 39, so a vertical pointer covers 38 too. The
        // dot is in row 26, since 39 - 12.19 = 26.81. Row 33 crosses the thinner line, hence the
        // wide tolerance, and row 22 is past the dot but still inside the body.
        EXPECT_TRUE (near (at ({ 38, 33 }), k.accent, 60));
        EXPECT_TRUE (near (at ({ 38, (int) std::floor (c - pointer) - 4 }), juce::Colour (0xff1a1a1a), 0));
    }
}

TEST_F (ThemeTest, RotaryValueArcStartsJustAboveTheMinimum)
{
    juce::Slider knob;
    const auto capPixel = polarPixel (39.0f, 39.0f, 32.76f, startAngle);

    // The two positions lie on either side of the point where the value arc begins to be drawn. At
    // 0.0011 the arc is 0.0011 x 1.6 pi = 0.0055 radians, or 0.18 of a pixel at radius 32.76, so
    // the accent seen at its start comes from the line's cap. At 0 the pixel must still show the
    // bare track.
    for (const auto& [position, accent] : { std::pair<float, bool> { 0.0f, false }, { 0.0011f, true } })
    {
        // Plain copies: clang 14 cannot capture structured bindings.
        const float pos = position;
        const bool accentAtStart = accent;
        const auto image = renderDirect (78, 78, "knob-at-" + juce::String (pos, 4), [&] (juce::Graphics& g)
        {
            // The position goes in directly, so the slider's own value plays no part. The knob
            // carries no accent property, which is why the default steel is expected.
            theme.drawRotarySlider (g, 0, 0, 78, 78, pos, startAngle, endAngle, knob);
        }, dalkoBgDark);

        const auto p = image.getPixelAt (capPixel.x, capPixel.y);
        EXPECT_TRUE (near (p, accentAtStart ? dalkoSteel : juce::Colour (0xff2a2a2a), 8)) << "at " << pos;
    }
}

TEST_F (ThemeTest, LinearSliderDrawsTrackValueAndThumbInTheAccent)
{
    for (bool withAccent : { false, true })
    {
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&theme);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.25, juce::dontSendNotification);
        slider.setSize (200, 20);
        const auto accent = withAccent ? dalkoSpark : dalkoSteel;
        if (withAccent)
            slider.getProperties().set ("accentColour", (int) dalkoSpark.getARGB());

        const auto image = render (slider, withAccent ? "linear-accent" : "linear-default", dalkoBgDark);
        // The position is asked of the slider and not computed as a quarter of 200, because the
        // track is shorter than the component where room is kept for the thumb.
        const int thumb = juce::roundToInt (slider.getPositionOfValue (0.25));
        // The samples to the left of the thumb need room: thumb - 10 has to fall on the value part
        // of the track.
        ASSERT_GT (thumb, 20);

        // Track 3 high round cy = 10: rows 9 and 10 solid, rows 7 and 12 empty.
        EXPECT_TRUE (near (image.getPixelAt (150, 9), juce::Colour (0xff2a2a2a), 0));
        // A band 3 high round 10 runs from 8.5 to 11.5, so rows 8 and 11 are half covered and are
        // left out. Column 150 is well to the right of the thumb, where the bare track shows.
        EXPECT_TRUE (near (image.getPixelAt (150, 10), juce::Colour (0xff2a2a2a), 0));
        EXPECT_TRUE (near (image.getPixelAt (150, 7), dalkoBgDark, 0));
        EXPECT_TRUE (near (image.getPixelAt (150, 12), dalkoBgDark, 0));

        // Value part up to the thumb.
        EXPECT_TRUE (near (image.getPixelAt (thumb - 10, 9), accent, 0));

        // Thumb 8 x 14 centred on the value position.
        EXPECT_TRUE (near (image.getPixelAt (thumb, 4), accent, 0));
        // The thumb spans rows 3 to 17 and 4 columns to each side. Rows 4 and 15 are therefore
        // inside it but clear of the track, row 1 is above it, and columns 6 away at row 4 must
        // show the backdrop.
        EXPECT_TRUE (near (image.getPixelAt (thumb, 15), accent, 0));
        EXPECT_TRUE (near (image.getPixelAt (thumb, 1), dalkoBgDark, 0));
        EXPECT_TRUE (near (image.getPixelAt (thumb + 6, 4), dalkoBgDark, 0));
        EXPECT_TRUE (near (image.getPixelAt (thumb - 6, 4), dalkoBgDark, 0));

        slider.setLookAndFeel (nullptr);
    }
}
