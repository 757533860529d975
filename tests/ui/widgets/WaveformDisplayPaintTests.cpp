// WaveformDisplay painting: every display state rendered at the editor's size
// (788 x 150), checked at chosen pixels and saved as PNG.
#include "WidgetTestSupport.h"

#include "ui/DalkoLookAndFeel.h"
#include "ui/DalkoPalette.h"
#include "ui/widgets/WaveformDisplay.h"
#include "ui/widgets/WidgetFonts.h"

using namespace dalko::test;

namespace
{
    // The first three are opaque, so they can be compared with rendered pixels directly. The
    // banner fill has alpha 0xeb (235 of 255) and has to be blended with over() first: on viewFill
    // each channel becomes 12 + (30 - 12) * 235 / 255, about 29.
    const juce::Colour viewFill    { 0xff0c0c0c };
    const juce::Colour columnBlue  { 0xff3a6f7e };
    const juce::Colour markerBlue  { 0xff56daff };
    const juce::Colour bannerFill  { 0xeb1e1e1e };

    // The pixel positions in the tests below are worked out for this size, so a change here means
    // working them out again.
    constexpr int viewW = 788, viewH = 150;

    // 7880 samples on 788 px: ten samples per pixel, so the markers at
    // 0, 1970, 3940 and 5910 sit on the pixels 0, 197, 394 and 591.
    constexpr int loopLength = 7880;

    /** 1024 (min, max) pairs: a decaying hit at the start of each of the first
        three slices, silence in the last (bins 768 and up, from x = 591). */
    juce::Array<float> burstPeaks()
    {
        // Stored interleaved, min before max, which makes 2048 floats.
        juce::Array<float> peaks;
        for (int b = 0; b < 1024; ++b)
        {
            // b % 256 restarts the decay at each slice. Bin 64 gives a = 0.8 * exp (-1.07), about
            // 0.275, so the pair is (-0.275, 0.248). The 0.9 on the max makes columns reach
            // further down than up, so a drawing that swapped the two would miss the rows checked
            // at x = 50.
            const auto a = b < 768 ? 0.8f * std::exp (-(float) (b % 256) / 60.0f) : 0.0f;
            peaks.add (-a);
            peaks.add (0.9f * a);
        }
        return peaks;
    }

    juce::Array<int> fourMarkers() { return { 0, 1970, 3940, 5910 }; }

    // GoogleTest builds a new fixture for each test, so every test starts with a view that has no
    // waveform, hover or banner left from another.
    struct WidgetWaveformPaint : ::testing::Test
    {
        WidgetWaveformPaint() { view.setSize (viewW, viewH); }

        // Slice n runs from marker n to the next one, so 1 means samples 1970 to 3940; -1 means no
        // active slice.
        void load (int activeSlice)
        {
            view.setWaveform (burstPeaks(), fourMarkers(), loopLength);
            view.setActiveSlice (activeSlice);
        }

        WaveformDisplay view;
    };
}

TEST_F (WidgetWaveformPaint, EmptyViewShowsDropHintAndReleaseHintWhileDragging)
{
    auto image = render (view);
    savePng (image, "waveform-empty");

    EXPECT_TRUE (pixelNear (image, 394, 0, juce::Colour (0xff1a1a1a)));   // outline, one pixel wide
    // Row 0 is outline and row 1 is already fill, which pins the outline to a single pixel.
    EXPECT_TRUE (pixelNear (image, 394, 1, viewFill));
    // render() starts from a transparent image, so a square corner would come out opaque here.
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 200);                 // rounded corner
    // The compared area is inset by 2 px because the reference drawing has no outline, while the
    // text area stays at full size so that the centring matches.
    EXPECT_TRUE (showsText (image, { 2, 2, viewW - 4, viewH - 4 }, { 0.0f, 0.0f, (float) viewW, (float) viewH },
                            "DROP A DRUM LOOP", dkWidgetFont (12.0f, juce::Font::bold), dalkoDim, viewFill));

    view.fileDragEnter ({ "/tmp/loop.wav" }, 10, 10);
    image = render (view);
    savePng (image, "waveform-drag-over");
    // Nearly the whole interior is compared, so this also fails if the drop hint is still drawn
    // along with the release hint.
    EXPECT_TRUE (showsText (image, { 2, 2, viewW - 4, viewH - 4 }, { 0.0f, 0.0f, (float) viewW, (float) viewH },
                            "RELEASE TO LOAD", dkWidgetFont (12.0f, juce::Font::bold), dalkoDim, viewFill));

    view.fileDragExit ({ "/tmp/loop.wav" });
    EXPECT_TRUE (showsText (render (view), { 2, 2, viewW - 4, viewH - 4 }, { 0.0f, 0.0f, (float) viewW, (float) viewH },
                            "DROP A DRUM LOOP", dkWidgetFont (12.0f, juce::Font::bold), dalkoDim, viewFill));
}

TEST_F (WidgetWaveformPaint, LoadedViewDrawsColumnsMarkersAndActiveBand)
{
    load (1);
    const auto image = render (view);
    savePng (image, "waveform-loaded-active-1");

    // Alpha 0x1a is 26 of 255, so the band mixes about 10 % spark into the fill.
    const auto band = over (viewFill, dalkoSpark.withAlpha ((juce::uint8) 0x1a));

    // The band covers slice 1, from x 197 to 394, and nothing else.
    EXPECT_TRUE (pixelNear (image, 300, 8, band, 2));
    // The loudest bin has a = 0.8, so columns span at most y 22.4 to 133.4. Rows 8 and 140 lie
    // clear of them and show only band, markers and fill.
    EXPECT_TRUE (pixelNear (image, 300, 140, band, 2));
    EXPECT_TRUE (pixelNear (image, 100, 8, viewFill, 1));
    EXPECT_TRUE (pixelNear (image, 500, 8, viewFill, 1));

    // The bounds of the active slice: spark, 1.5 px wide about x = 197 and 394.
    EXPECT_TRUE (pixelNear (image, 196, 8, over (viewFill, dalkoSpark, 0.75f), 5));
    // The line covers x 196.25 to 197.75, three quarters of each pixel. Pixel 196 lies outside the
    // band and 197 inside, hence the different base colours; at 394 the sides are reversed.
    EXPECT_TRUE (pixelNear (image, 197, 8, over (band, dalkoSpark, 0.75f), 5));
    EXPECT_TRUE (pixelNear (image, 195, 8, viewFill, 1));
    EXPECT_TRUE (pixelNear (image, 393, 8, over (band, dalkoSpark, 0.75f), 5));
    EXPECT_TRUE (pixelNear (image, 394, 8, over (viewFill, dalkoSpark, 0.75f), 5));

    // Any other marker: ff56daff, 1 px wide about x = 591.
    EXPECT_TRUE (pixelNear (image, 590, 8, over (viewFill, markerBlue, 0.5f), 5));
    // One pixel centred on 591 covers 590.5 to 591.5, half of each neighbour.
    EXPECT_TRUE (pixelNear (image, 591, 8, over (viewFill, markerBlue, 0.5f), 5));
    EXPECT_TRUE (pixelNear (image, 592, 8, viewFill, 1));

    // Column of bin 64 at x = 50: from 75 - 0.9 a 73 down to 75 + a 73, with
    // a = 0.8 exp (-64 / 60), so from y 56.9 to 95.1.
    EXPECT_TRUE (pixelNear (image, 50, 75, columnBlue, 1));
    // Rows 58 and 94 are just inside the column, 55 and 97 just outside. The partly covered edge
    // rows are left out.
    EXPECT_TRUE (pixelNear (image, 50, 58, columnBlue, 1));
    EXPECT_TRUE (pixelNear (image, 50, 94, columnBlue, 1));
    EXPECT_TRUE (pixelNear (image, 50, 55, viewFill, 1));
    EXPECT_TRUE (pixelNear (image, 50, 97, viewFill, 1));

    // The silent last slice draws no columns at all.
    EXPECT_TRUE (boundsOf (image, { 600, 2, 180, 146 }, [] (juce::Colour c) { return c != viewFill; }).isEmpty());
}

TEST_F (WidgetWaveformPaint, WithoutActiveSliceTheLoopStartIsTheHighlightedBound)
{
    // At x = 0 the marker is painted over the outline, so that colour is the base of the blend,
    // not viewFill.
    const auto outlineEdge = juce::Colour (0xff1a1a1a);

    load (-1);
    const auto none = render (view);
    savePng (none, "waveform-loaded-no-active");
    EXPECT_TRUE (pixelNear (none, 300, 8, viewFill, 1));   // no band
    EXPECT_TRUE (pixelNear (none, 0, 8, over (outlineEdge, dalkoSpark, 0.75f), 6));
    EXPECT_TRUE (pixelNear (none, 197, 8, over (viewFill, markerBlue, 0.5f), 5));

    view.setActiveSlice (2);
    const auto later = render (view);
    // With another slice active the loop start is an ordinary marker again, half of its 1 px line
    // falling left of the image.
    EXPECT_TRUE (pixelNear (later, 0, 8, over (outlineEdge, markerBlue, 0.5f), 6));
    EXPECT_TRUE (pixelNear (later, 500, 8, over (viewFill, dalkoSpark.withAlpha ((juce::uint8) 0x1a)), 2));
}

TEST_F (WidgetWaveformPaint, HoveredMarkerIsSparkTwoPixelsWide)
{
    load (1);

    view.mouseMove (mouseEventAt (view, { 199.0f, 60.0f }));   // 2 px from marker 1
    auto image = render (view);
    savePng (image, "waveform-hover-marker-1");
    // Two pixels centred on 197 fill 196 and 197 completely, so plain spark is expected with no
    // blending.
    EXPECT_TRUE (pixelNear (image, 196, 8, dalkoSpark, 1));
    EXPECT_TRUE (pixelNear (image, 197, 8, dalkoSpark, 1));
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));

    // The loop start highlights too, but keeps the default cursor.
    view.mouseMove (mouseEventAt (view, { 3.0f, 60.0f }));
    image = render (view);
    EXPECT_TRUE (pixelNear (image, 0, 8, dalkoSpark, 1));
    EXPECT_TRUE (pixelNear (image, 197, 8, over (over (viewFill, dalkoSpark.withAlpha ((juce::uint8) 0x1a)), dalkoSpark, 0.75f), 5));
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // Slice 1 is still active, so without the hover the loop start returns to ordinary marker
    // blue.
    view.mouseExit (mouseEventAt (view, { -10.0f, 60.0f }));
    EXPECT_TRUE (pixelNear (render (view), 0, 8, over (juce::Colour (0xff1a1a1a), markerBlue, 0.5f), 6));
}

TEST_F (WidgetWaveformPaint, MissingStateShowsNameOrPlaceholderAndTheRelocateButton)
{
    struct Case { juce::String name; juce::String shown; const char* png; };
    const Case cases[] = { { "kick_loop.wav", "kick_loop.wav", "waveform-missing-named" },
                           { {}, "(no file name saved)", "waveform-missing-unnamed" } };

    // Declared outside the loop so that it outlives every component that uses it.
    DalkoLookAndFeel theme;   // draws the button

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.png);
        WaveformDisplay missing;
        // Declared after the component, so it is destroyed first and detaches the theme while the
        // component still exists.
        ScopedLookAndFeel scoped (missing, theme);
        missing.setSize (viewW, viewH);
        missing.setWaveform (burstPeaks(), fourMarkers(), loopLength);   // an old overview is not drawn
        missing.setMissingState (true, c.name);

        const auto image = render (missing);
        savePng (image, c.png);

        // m = 75: the title in y 35 to 53, the name in y 55 to 71.
        EXPECT_TRUE (showsText (image, { 2, 35, viewW - 4, 18 }, { 0.0f, 35.0f, (float) viewW, 18.0f },
                                "MISSING OR CORRUPT FILE", dkWidgetFont (12.0f, juce::Font::bold), dalkoSpark, viewFill));
        EXPECT_TRUE (showsText (image, { 2, 55, viewW - 4, 16 }, { 0.0f, 55.0f, (float) viewW, 16.0f },
                                c.shown, dkWidgetFont (10.0f, juce::Font::plain), dalkoDim, viewFill));
        // Loaded columns would start at y 22.4 and end at 133.4, so the old overview would show up
        // in this strip and in the one below.
        EXPECT_TRUE (boundsOf (image, { 2, 2, viewW - 4, 30 }, [] (juce::Colour p) { return p != viewFill; }).isEmpty());
        EXPECT_TRUE (boundsOf (image, { 2, 112, viewW - 4, 36 }, [] (juce::Colour p) { return p != viewFill; }).isEmpty());

        auto* button = missing.getChildComponent (0);
        // An ASSERT, because the lines below dereference the pointer.
        ASSERT_NE (button, nullptr);
        EXPECT_TRUE (button->isVisible());
        // Centred across the view: (788 - 168) / 2 = 310.
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (310, 83, 168, 24));
        EXPECT_TRUE (pixelNear (image, 314, 95, juce::Colour (0xff1e1e1e), 1));
        EXPECT_TRUE (showsText (image, { 312, 86, 164, 18 }, { 310.0f, 83.0f, 168.0f, 24.0f }, "RELOCATE/REPLACE",
                                theme.lettersFont(), dalkoSteel, juce::Colour (0xff1e1e1e),
                                juce::Justification::centred, TextCall::drawFittedText));

        missing.setMissingState (false, c.name);
        EXPECT_FALSE (button->isVisible());
    }
}

TEST_F (WidgetWaveformPaint, BannerSitsInTheLowerThirdAndEndsAfterItsTimer)
{
    view.showUnsupportedFile ("beat.mp3");
    auto image = render (view);
    savePng (image, "waveform-banner-empty");

    // On 150 px: 51 px high from y 99; title in 99 to 124.5, name in 124.5 to 150.
    const auto banner = over (viewFill, bannerFill);
    // x = 700 is well to the right of the centred text, so only the background is sampled.
    EXPECT_TRUE (pixelNear (image, 700, 110, banner, 2));
    EXPECT_TRUE (pixelNear (image, 700, 96, viewFill, 1));
    // A 1 px line centred on y 99 covers half of row 98, above the banner, so the base is the
    // plain fill.
    EXPECT_TRUE (pixelNear (image, 700, 98, over (viewFill, dalkoSpark.withAlpha ((juce::uint8) 0x8c), 0.5f), 5));
    EXPECT_TRUE (showsText (image, { 2, 100, viewW - 4, 24 }, { 0.0f, 99.0f, (float) viewW, 25.5f },
                            "UNSUPPORTED FILE FORMAT", dkWidgetFont (11.0f, juce::Font::bold), dalkoSpark, banner));
    EXPECT_TRUE (showsText (image, { 2, 125, viewW - 4, 22 }, { 0.0f, 124.5f, (float) viewW, 25.5f },
                            "beat.mp3", dkWidgetFont (9.0f, juce::Font::plain), dalkoDim, banner));

    EXPECT_TRUE (WidgetTestProbe::timerRunning (view));
    EXPECT_EQ (WidgetTestProbe::timerInterval (view), 3000);
    // Calls the timer callback directly, so the test does not wait three seconds. The callback has
    // to stop the timer itself for the next check to pass.
    WidgetTestProbe::fireTimer (view);
    EXPECT_FALSE (WidgetTestProbe::timerRunning (view));
    EXPECT_TRUE (pixelNear (render (view), 700, 110, viewFill, 1));
}

TEST_F (WidgetWaveformPaint, BannerOverlaysTheWaveformAndANewOverviewEndsIt)
{
    load (1);
    view.showUnsupportedFile ("broken.wav");
    const auto image = render (view);
    savePng (image, "waveform-banner-loaded");

    // This point is in the silent last slice, so nothing but fill lies under the translucent
    // banner.
    EXPECT_TRUE (pixelNear (image, 700, 140, over (viewFill, bannerFill), 2));
    EXPECT_TRUE (pixelNear (image, 50, 75, columnBlue, 1));   // above the banner, untouched

    view.setWaveform (burstPeaks(), fourMarkers(), loopLength);
    // The timer was never fired here, so setWaveform itself must have stopped it.
    EXPECT_FALSE (WidgetTestProbe::timerRunning (view));
    EXPECT_TRUE (pixelNear (render (view), 700, 140, viewFill, 1));
}
