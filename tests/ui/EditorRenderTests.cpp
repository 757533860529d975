// The whole editor rendered at half, normal and double size and checked at
// the pixels its painting fixes: header title and version, logo, grid,
// accent strip and footer. The renders are written to the build folder's
// editor-renders for a person to look at.
#include "EditorTestSupport.h"

#include "ui/DalkoPalette.h"
#include "ui/widgets/WidgetTestSupport.h"
#include "compat/FontOptions.h"
#include "BinaryData.h"

#include <cmath>

using namespace dalko::test;

namespace
{
    const juce::Colour gridColour = dalkoBgDark.overlaidWith (dalkoBgPanel.withAlpha ((juce::uint8) 0x99));
    const juce::Colour logoGrey { 0xffa6a6a6 };

    juce::Image renderEditorAt (double scale, const juce::String& name)
    {
        DalkoAudioProcessor p;
        p.apvts.state.setProperty ("uiScale", scale, nullptr);
        auto e = openEditor (p);

        juce::Image image (juce::Image::ARGB, e->getWidth(), e->getHeight(), true);
        {
            juce::Graphics g (image);
            e->paintEntireComponent (g, false);
        }
        saveRender (image, name);
        return image;
    }

    /** Ink bounds of text laid out as the panel lays it out, in panel units. */
    juce::Rectangle<float> inkOf (const juce::GlyphArrangement& glyphs)
    {
        juce::Path path;
        glyphs.createPath (path);
        return path.getBounds();
    }

    float advanceOf (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    }

    /** Pixel bounds in image units, as floats scaled back to panel units. */
    juce::Rectangle<float> inPanelUnits (juce::Rectangle<int> r, float s)
    {
        return r.toFloat() / s;
    }

    // Ink tests loose enough to take anti-aliased edges at half size.
    bool greyish (juce::Colour c, int minimum, int maximum = 255)
    {
        const auto lo = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
        const auto hi = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
        return hi - lo <= 12 && lo >= minimum && hi <= maximum;
    }

    auto whiteInk() { return [] (juce::Colour c) { return greyish (c, 110); }; }
    auto dimInk()   { return [] (juce::Colour c) { return greyish (c, 60, 190); }; }
    auto greyInk()  { return [] (juce::Colour c) { return greyish (c, 60); }; }
    auto sparkInk()
    {
        return [] (juce::Colour c)
        {
            const auto r = (float) c.getRed(), g = (float) c.getGreen(), b = (float) c.getBlue();
            return r > 60.0f && r > g && r - b > 0.45f * r;
        };
    }

    class EditorRender : public ::testing::TestWithParam<double> {};
}

TEST_P (EditorRender, HeaderGridStripAndFooterSitWhereThePaintingPutsThem)
{
    const auto scale = GetParam();
    const auto s = (float) scale;
    const auto image = renderEditorAt (scale, "editor-scale-" + juce::String (scale, 1));
    ASSERT_EQ (image.getWidth(), (int) std::lround (820.0 * scale));
    ASSERT_EQ (image.getHeight(), (int) std::lround (620.0 * scale));

    // One pixel of the image is 1/s panel units; allow a pixel and a half.
    const auto tol = 1.5f / s;
    const auto at = [s] (float x, float y) { return juce::Point<int> ((int) std::floor (x * s), (int) std::floor (y * s)); };
    const auto px = [&] (float x, float y) { const auto p = at (x, y); return image.getPixelAt (p.x, p.y); };

    // Title runs: "DAL" white, "K" spark, "O" white, each starting where the
    // glyph bounds of the one before end.
    DalkoLookAndFeel theme;
    const auto titleFont = dalko::makeFont (dalko::FontOptions ("Verdana", 20.0f, juce::Font::plain));
    const auto kStart = 16.0f + advanceOf (titleFont, "DAL");
    const auto oStart = kStart + advanceOf (titleFont, "K");
    const auto titleEnd = oStart + advanceOf (titleFont, "O");
    const auto titleBaseline = (44.0f - titleFont.getHeight()) * 0.5f + titleFont.getAscent();

    juce::GlyphArrangement k;
    k.addLineOfText (titleFont, "K", kStart, titleBaseline);
    const auto kInk = inkOf (k);

    const auto titleArea = (juce::Rectangle<float> (0.0f, 0.0f, titleEnd + 2.0f, 44.0f) * s).toNearestInt();
    const auto sparkPixels = inPanelUnits (boundsOf (image, titleArea, sparkInk()), s);
    ASSERT_FALSE (sparkPixels.isEmpty());
    EXPECT_NEAR (sparkPixels.getX(), kInk.getX(), tol);
    EXPECT_NEAR (sparkPixels.getRight(), kInk.getRight(), tol);
    EXPECT_NEAR (sparkPixels.getBottom(), titleBaseline, tol);

    juce::GlyphArrangement dalO;
    dalO.addLineOfText (titleFont, "DAL", 16.0f, titleBaseline);
    dalO.addLineOfText (titleFont, "O", oStart, titleBaseline);
    const auto whiteExpected = inkOf (dalO);
    const auto whitePixels = inPanelUnits (boundsOf (image, titleArea, whiteInk()), s);
    EXPECT_NEAR (whitePixels.getX(), whiteExpected.getX(), tol);
    EXPECT_NEAR (whitePixels.getRight(), whiteExpected.getRight(), tol);
    EXPECT_NEAR (whitePixels.getBottom(), titleBaseline, tol);

    // Version: 6 units after the last letter's glyph bounds, on the same centring rule.
    const auto numbers = theme.numbersFont (14.0f);
    const auto versionBaseline = (44.0f - numbers.getHeight()) * 0.5f + numbers.getAscent();
    juce::GlyphArrangement version;
    version.addLineOfText (numbers, "v" JucePlugin_VersionString, titleEnd + 6.0f, versionBaseline);
    const auto versionInk = inkOf (version);
    // The whole text shows, clear of the preset list box from x = 124 on.
    EXPECT_LT (versionInk.getRight(), 124.0f - tol);
    const auto versionArea = juce::Rectangle<float> (titleEnd + 1.0f, 0.0f, 123.0f - titleEnd, 44.0f) * s;
    const auto versionPixels = inPanelUnits (boundsOf (image, versionArea.toNearestInt(), dimInk()), s);
    ASSERT_FALSE (versionPixels.isEmpty());
    EXPECT_NEAR (versionPixels.getX(), versionInk.getX(), tol);
    EXPECT_NEAR (versionPixels.getRight(), versionInk.getRight(), tol);
    EXPECT_NEAR (versionPixels.getBottom(), versionBaseline, tol);
    EXPECT_NEAR (versionPixels.getY(), versionInk.getY(), tol);

    // Logo: fitted into its box 12 units from the right edge and 8.7 inside
    // the header, proportions kept and centred on the header's middle line.
    const auto box = juce::Rectangle<float> (820.0f - 12.0f - 51.607185f, 8.7f, 51.607185f, 26.6f);
    EXPECT_FLOAT_EQ (box.getRight(), 808.0f);
    EXPECT_FLOAT_EQ (box.getCentreY(), 22.0f);
    const auto logo = DalkoEditorContent::makeLogo (BinaryData::pravik_logo_svg, (size_t) BinaryData::pravik_logo_svgSize);
    ASSERT_NE (logo, nullptr);
    const auto drawing = logo->getDrawableBounds();
    const auto logoInk = drawing.transformedBy (juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (drawing, box));
    EXPECT_TRUE (box.expanded (0.01f).contains (logoInk));
    EXPECT_NEAR (logoInk.getRight(), box.getRight(), 1.0e-3);   // the drawing is wider than the box is
    EXPECT_NEAR (logoInk.getWidth(), box.getWidth(), 1.0e-3);
    EXPECT_NEAR (logoInk.getCentreY(), 22.0f, 0.01f);

    const auto logoPixels = inPanelUnits (boundsOf (image, (juce::Rectangle<float> (722.0f, 0.0f, 98.0f, 44.0f) * s).toNearestInt(), greyInk()), s);
    ASSERT_FALSE (logoPixels.isEmpty());
    EXPECT_NEAR (logoPixels.getRight(), logoInk.getRight(), tol);
    EXPECT_NEAR (logoPixels.getX(), logoInk.getX(), tol);
    EXPECT_NEAR (logoPixels.getY(), logoInk.getY(), tol);
    EXPECT_NEAR (logoPixels.getBottom(), logoInk.getBottom(), tol);

    // Grid: lines at multiples of 40 in the body, hidden under header and strip.
    // (At half size a line takes part of a pixel, which the renderer may
    // fill in full: it must at least show.)
    const auto grid = gridColour;
    const auto showsLine = [&] (juce::Colour c)
    {
        return s >= 1.0f ? (bool) colourNear (c, grid, 3)
                         : c.getRed() > dalkoBgDark.getRed() + 2 && c.getRed() <= grid.getRed() + 2;
    };
    for (float x : { 160.0f, 200.0f, 320.0f, 480.0f })
    {
        EXPECT_TRUE (showsLine (px (x, 505.0f))) << "vertical line at " << x << ": " << px (x, 505.0f).toDisplayString (true);
        EXPECT_TRUE (colourNear (px (x + 20.0f, 505.0f), dalkoBgDark, 2)) << "between lines at " << x + 20.0f;
        EXPECT_TRUE (colourNear (px (x, 2.0f), dalkoBgMid, 2)) << "header over line " << x;
    }
    EXPECT_TRUE (showsLine (px (170.0f, 480.0f)));
    EXPECT_TRUE (colourNear (px (300.0f, 40.0f), dalkoBgMid, 2));   // row 40 lies under the header
    if (s >= 1.0f)
    {
        EXPECT_TRUE (colourNear (px (161.0f, 505.0f), dalkoBgDark, 2));
        EXPECT_TRUE (colourNear (px (170.0f, 481.0f), dalkoBgDark, 2));
    }

    // Strip: steel-dim to steel at 0.7 to spark, over the grid column at 400.
    const auto stripAt = [] (float x)
    {
        juce::ColourGradient g (dalkoSteelDim, 0.0f, 0.0f, dalkoSpark, 820.0f, 0.0f, false);
        g.addColour (0.7, dalkoSteel);
        return g.getColourAtPosition (x / 820.0);
    };
    for (float x : { 8.0f, 400.0f, 574.0f, 700.0f, 812.0f })
        EXPECT_TRUE (colourNear (px (x, 45.5f), stripAt (x), 4)) << "strip at " << x;

    // Footer: one line from x = 16, its glyph boxes centred on y = 607, never shortened.
    const juce::String footer ("PATTERN TRIGGERS  MIDI 36-47   |   SLICE TRIGGERS  MIDI 48+");
    juce::GlyphArrangement footerGlyphs;
    footerGlyphs.addCurtailedLineOfText (theme.lettersFont(), footer, 0.0f, 0.0f, 788.0f, false);
    footerGlyphs.justifyGlyphs (0, footerGlyphs.getNumGlyphs(), 16.0f, 600.0f, 788.0f, 14.0f, juce::Justification::centredLeft);
    EXPECT_EQ (footerGlyphs.getNumGlyphs(), footer.length());
    EXPECT_NEAR (footerGlyphs.getBoundingBox (0, -1, true).getCentreY(), 607.0f, 0.01f);

    const auto footerInk = inkOf (footerGlyphs);
    // (Right of x = 780 lies the corner resizer.)
    const auto footerPixels = inPanelUnits (boundsOf (image, (juce::Rectangle<float> (0.0f, 590.0f, 780.0f, 30.0f) * s).toNearestInt(), dimInk()), s);
    ASSERT_FALSE (footerPixels.isEmpty());
    EXPECT_NEAR (footerPixels.getX(), footerInk.getX(), tol);
    EXPECT_NEAR (footerPixels.getRight(), footerInk.getRight(), tol);
    EXPECT_NEAR (footerPixels.getCentreY(), footerInk.getCentreY(), tol);
}

INSTANTIATE_TEST_SUITE_P (EditorScales, EditorRender, ::testing::Values (0.5, 1.0, 2.0));

TEST (EditorRenderLogo, UnreadableLogoDataGivesNoLogoAndThePanelStillPaints)
{
    const char garbage[] = "this is neither a picture nor a drawing";
    const char truncatedSvg[] = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10";

    EXPECT_EQ (DalkoEditorContent::makeLogo (garbage, sizeof (garbage) - 1), nullptr);
    EXPECT_EQ (DalkoEditorContent::makeLogo (truncatedSvg, sizeof (truncatedSvg) - 1), nullptr);
    EXPECT_EQ (DalkoEditorContent::makeLogo (garbage, 0), nullptr);

    DalkoAudioProcessor p;
    p.apvts.state.setProperty ("uiScale", 1.0, nullptr);   // whatever the settings file holds
    auto e = openEditor (p);
    ASSERT_EQ (e->getWidth(), 820);
    auto& content = DalkoEditorTestAccess::content (*e);
    content.logo = DalkoEditorContent::makeLogo (garbage, sizeof (garbage) - 1);

    juce::Image image (juce::Image::ARGB, 820, 620, true);
    {
        juce::Graphics g (image);
        e->paintEntireComponent (g, false);
    }
    saveRender (image, "editor-without-logo");

    // The logo's box is plain header; the title, grid and footer are there.
    EXPECT_TRUE (boundsOf (image, { 722, 0, 98, 44 }, greyInk()).isEmpty());
    EXPECT_TRUE (pixelNear (image, 790, 22, dalkoBgMid, 2));
    EXPECT_FALSE (boundsOf (image, { 0, 0, 200, 44 }, sparkInk()).isEmpty());
    EXPECT_TRUE (pixelNear (image, 160, 505, gridColour, 3));
    EXPECT_FALSE (boundsOf (image, { 0, 590, 820, 30 }, dimInk()).isEmpty());
}
