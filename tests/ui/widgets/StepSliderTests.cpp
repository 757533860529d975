// StepSlider: painting at each step and picking the nearest step by mouse.
#include "WidgetTestSupport.h"

#include "ui/DalkoPalette.h"
#include "ui/widgets/StepSlider.h"

#include <vector>

using namespace dalko::test;

namespace
{
    // Six labels make five intervals. At 200 px wide the steps are (200 - 28) / 5 = 34.4 px apart,
    // at 582 px they are 110.8 px apart.
    const juce::StringArray gridLabels { "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T" };
    const juce::Colour trackGrey { 0xff3a3a3a };
    const juce::Colour idleTick  { 0xff555555 };
    // Expected wherever nothing is drawn: the slider paints no background of its own.
    const juce::Colour clear     { 0x00000000 };
}

// Step i of n lies at 14 + i / (n - 1) x (width - 28), which puts step 1 at 14 + 34.4 = 48.4. The
// pixels below are picked so that each is touched by one part only; x 100, for instance, shows
// bare track between the ticks at 82.8 and 117.2.
TEST (WidgetStepSliderPaint, GeometryOfSixStepsOn200By40)
{
    StepSlider slider;
    slider.setSize (200, 40);
    slider.labels = gridLabels;
    slider.selectedIndex = 1;   // x = 48.4
    const auto image = render (slider);
    savePng (image, "stepslider-200-step1");

    // Track at y = 31, 2 px thick (rows 30 and 31), from x 14 to 186.
    EXPECT_TRUE (pixelNear (image, 100, 30, trackGrey, 1));
    EXPECT_TRUE (pixelNear (image, 100, 31, trackGrey, 1));
    EXPECT_TRUE (pixelNear (image, 100, 29, clear, 1));
    EXPECT_TRUE (pixelNear (image, 100, 32, clear, 1));
    // These two lie just outside the ends of the track and fail if it runs into the 14 px margins.
    EXPECT_TRUE (pixelNear (image, 12, 30, clear, 1));
    EXPECT_TRUE (pixelNear (image, 188, 30, clear, 1));

    // The selected tick: steel, 2 px about x 48.4, from y 26 to 36.
    EXPECT_TRUE (pixelNear (image, 48, 27, dalkoSteel, 1));
    EXPECT_TRUE (pixelNear (image, 48, 25, clear, 1));
    // Idle ticks: ff555555, 1.2 px about x 14, 82.8, 117.2, 151.6 and 186.
    for (auto x : { 14.0f, 82.8f, 117.2f, 151.6f, 186.0f })
    {
        // A 1.2 px tick rarely fills a whole pixel. The one at 14 spans 13.4 to 14.6 and covers
        // 0.6 of pixel 14, giving alpha 153; the one at 151.6 covers pixel 151 fully. So alpha
        // only needs to pass 100, and the colour is compared at full alpha.
        const auto px = (int) x;
        const auto c = image.getPixelAt (px, 27);
        EXPECT_GT (c.getAlpha(), 100) << x;
        EXPECT_TRUE (colourNear (c.withAlpha ((juce::uint8) 255), idleTick, 3)) << x;
        EXPECT_TRUE (pixelNear (image, px, 24, clear, 1)) << x;
        EXPECT_TRUE (pixelNear (image, px + 3, 27, clear, 1)) << x;
    }

    // Pointer: tip at y 34, base (y 42) below the bottom edge; visible down to 40.
    EXPECT_TRUE (pixelNear (image, 48, 38, dalkoSteel, 1));
    EXPECT_TRUE (pixelNear (image, 48, 39, dalkoSteel, 1));
    // The pointer widens to about 6 px each side over its 8 px of height: 5.5 / 8 x 6 = 4.1 at
    // this row. Its left edge is then at 44.3, leaving pixel 44 about 0.7 covered, near alpha 185.
    EXPECT_GT (image.getPixelAt (44, 39).getAlpha(), 150);   // half-width 4.1 at y 39.5
    EXPECT_TRUE (colourNear (image.getPixelAt (44, 39).withAlpha ((juce::uint8) 255), dalkoSteel, 3));
    EXPECT_TRUE (pixelNear (image, 53, 38, clear, 1));
    EXPECT_TRUE (pixelNear (image, 117, 38, clear, 1));

    // Labels live in the top 22 px: the selected one in steel about x 48.4.
    const auto selectedLabel = boundsOf (image, { 0, 0, 200, 22 }, strong (dalkoSteel, 30));
    // Has to stop the test here, since the centre of empty bounds means nothing.
    ASSERT_FALSE (selectedLabel.isEmpty());
    EXPECT_NEAR (selectedLabel.toFloat().getCentreX(), 48.4f, 2.0f);
    EXPECT_TRUE (boundsOf (image, { 0, 22, 200, 4 }, [] (juce::Colour c) { return c.getAlpha() > 0; }).isEmpty());
    const auto idleLabels = boundsOf (image, { 0, 0, 200, 22 }, strong (dalkoDim, 30));
    EXPECT_FALSE (idleLabels.isEmpty());
    // Columns 30 to 66 lie between the neighbouring label centres at 14 and 82.8. Dim ink here
    // would mean that the selected label was drawn in the idle colour as well.
    EXPECT_TRUE (boundsOf (image, { 30, 0, 37, 22 }, strong (dalkoDim, 30)).isEmpty());   // only steel around step 1
}

TEST (WidgetStepSliderPaint, EachStepAtTheEditorsSize)
{
    StepSlider slider;
    slider.setSize (582, 40);
    slider.labels = gridLabels;

    for (int i = 0; i < gridLabels.size(); ++i)
    {
        SCOPED_TRACE (i);
        slider.selectedIndex = i;
        const auto image = render (slider);
        savePng (image, "stepslider-582-step" + juce::String (i));

        // The cast keeps the fraction; integer division would give 0 for steps 0 to 4. Step 1
        // comes to 14 + 0.2 x 554 = 124.8.
        const auto x = 14.0f + (float) i / 5.0f * 554.0f;
        // The selected label lies in its box (x - 24, 0, 48, 22).
        const auto steel = boundsOf (image, { 0, 0, 582, 40 }, [] (juce::Colour c) {
            return c.getAlpha() > 60 && colourNear (c.withAlpha ((juce::uint8) 255), dalkoSteel, 30); });
        const auto labelBox = juce::Rectangle<float> (x - 24.0f, 0.0f, 48.0f, 22.0f);
        EXPECT_TRUE (labelBox.contains (boundsOf (image, { 0, 0, 582, 22 }, strong (dalkoSteel, 30)).toFloat()));
        // Needed beside the containment check, because a label that was never drawn has empty
        // bounds and could pass as contained.
        EXPECT_FALSE (boundsOf (image, labelBox.toNearestInt(), strong (dalkoSteel, 30)).isEmpty());
        EXPECT_NEAR (steel.toFloat().getCentreX(), x, 2.5f);   // label, tick and pointer together
        // Ticks end at y 36, so rows 37 to 39 hold the pointer alone. It is symmetric about x and
        // gets a tighter tolerance than the bounds that include label ink.
        const auto pointer = boundsOf (image, { 0, 37, 582, 3 }, strong (dalkoSteel, 2));
        EXPECT_NEAR (pointer.toFloat().getCentreX(), x, 1.5f);
    }
}

// With one label, n - 1 is zero and the usual spacing would divide by it, so the single step has
// to be placed at the left margin. With no labels even the track is left out.
TEST (WidgetStepSliderPaint, OneLabelSitsAtTheLeftAndNoLabelsDrawNothing)
{
    StepSlider slider;
    slider.setSize (200, 40);
    slider.labels = { "ONLY" };
    const auto one = render (slider);
    EXPECT_NEAR (boundsOf (one, { 0, 37, 200, 3 }, strong (dalkoSteel, 2)).toFloat().getCentreX(), 14.0f, 1.0f);
    EXPECT_TRUE (pixelNear (one, 14, 27, dalkoSteel, 1));

    slider.labels.clear();
    EXPECT_TRUE (boundsOf (render (slider), { 0, 0, 200, 40 }, [] (juce::Colour c) { return c.getAlpha() > 0; }).isEmpty());

    // An index the owner set out of range highlights no label.
    slider.labels = gridLabels;
    // The last valid index is 5. Painting must cope with 9, as the member is public and is not
    // checked when it is set.
    slider.selectedIndex = 9;
    EXPECT_TRUE (boundsOf (render (slider), { 0, 0, 200, 22 }, strong (dalkoSteel, 30)).isEmpty());
}

//==============================================================================
namespace
{
    // Holds one slider and the steps it reported, in order.
    struct WidgetStepMouse : ::testing::Test
    {
        // May be called again within a test to set the slider up afresh. It does not clear the
        // recorded changes; a test that needs an empty list clears it first.
        void make (int width, juce::StringArray labels, int start)
        {
            slider.setSize (width, 40);
            slider.labels = std::move (labels);
            slider.selectedIndex = start;
            slider.onStepChange = [this] (int i) { changes.push_back (i); };
        }

        StepSlider slider;
        std::vector<int> changes;
    };
}

TEST_F (WidgetStepMouse, ClickJumpsToTheNearestStep)
{
    // The step is (x - 14) / span x (labels - 1), rounded and kept within the valid steps. At 188
    // px the span is 160, so x 34 gives exactly 0.5; rounding halves to even would pick 0 there,
    // while 1.5 gives 2 either way. At 20 px the span would be -8 and is raised to 1: x 14.8 gives
    // 1.6, step 2. Each start differs from the expected step, so a call is due every time.
    struct Case { int width; int labels; int start; float x; int expected; };
    const Case cases[] = {
        { 200, 6, 3,   0.0f, 0 },
        { 200, 6, 0, 199.0f, 5 },
        { 200, 6, 0,  60.0f, 1 },   // 1.337 steps in: nearer step 1
        { 188, 5, 0,  34.0f, 1 },   // exactly 0.5 steps in: rounds up
        { 188, 5, 0,  74.0f, 2 },   // exactly 1.5 steps in: rounds up
        { 188, 5, 3,  33.0f, 0 },   // just below 0.5
        {  20, 3, 0,  14.4f, 1 },   // narrower than 29 px: span 1, 0.8 steps in
        {  20, 3, 0,  14.8f, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " px, x " + juce::String (c.x));
        changes.clear();
        juce::StringArray labels;
        for (int i = 0; i < c.labels; ++i)
            labels.add (juce::String (i));
        make (c.width, labels, c.start);

        DesktopMouse mouse (slider);
        mouse.click ({ c.x, 20.0f });
        EXPECT_EQ (slider.selectedIndex, c.expected);
        // Exactly one entry: the press reports, and the release on the same step must not report
        // again.
        EXPECT_EQ (changes, std::vector<int> ({ c.expected }));
    }
}

TEST_F (WidgetStepMouse, DragCallsOncePerChangeOfStep)
{
    make (200, gridLabels, 0);
    DesktopMouse mouse (slider);
    mouse.move ({ 14.0f, 20.0f });
    mouse.press ({ 14.0f, 20.0f });   // already step 0: no call
    // In steps these are 0.47, 0.99, 1.10, 2.01, 2.21, 5, 6.86 and 2.5. A call is made only when
    // the rounded step changes, 250 stays at step 5, and 100 rounds up to 3. Steps jumped over
    // between two events are not reported.
    for (auto x : { 30.0f, 48.0f, 52.0f, 83.0f, 90.0f, 186.0f, 250.0f, 100.0f })
        mouse.drag ({ x, 20.0f });
    mouse.release ({ 100.0f, 20.0f });

    EXPECT_EQ (changes, std::vector<int> ({ 1, 2, 5, 3 }));
    EXPECT_EQ (slider.selectedIndex, 3);
}

TEST_F (WidgetStepMouse, SameStepOneLabelAndNoLabelsCallNothing)
{
    make (200, gridLabels, 2);
    {
        DesktopMouse mouse (slider);
        mouse.click ({ 82.0f, 20.0f });
    }
    EXPECT_TRUE (changes.empty());

    // Wherever the click lands, the only step is 0, and that is already selected.
    make (200, { "ONLY" }, 0);
    {
        DesktopMouse mouse (slider);
        mouse.click ({ 150.0f, 20.0f });
        mouse.click ({ 0.0f, 20.0f });
    }
    EXPECT_TRUE (changes.empty());
    EXPECT_EQ (slider.selectedIndex, 0);

    // With no steps to pick from, the click must leave the index alone rather than reset it.
    make (200, {}, 4);
    {
        DesktopMouse mouse (slider);
        mouse.click ({ 20.0f, 20.0f });
    }
    EXPECT_TRUE (changes.empty());
    EXPECT_EQ (slider.selectedIndex, 4);

    // The owner's out-of-range index is brought back by the mouse.
    make (200, gridLabels, 9);
    {
        DesktopMouse mouse (slider);
        mouse.click ({ 186.0f, 20.0f });
    }
    // The list was never cleared in this test, so this is the only call made by all the clicks
    // above.
    EXPECT_EQ (changes, std::vector<int> ({ 5 }));
}
