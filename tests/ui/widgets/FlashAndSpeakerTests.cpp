// FlashButton, PadSwitchFlashOverlay and SpeakerButton: flash decay, paint at
// the start and mid-way, click pass-through, timers across destruction and
// the speaker's colours.
#include "WidgetTestSupport.h"
#include "support/MessageLoop.h"

#include "ui/DalkoLookAndFeel.h"
#include "ui/DalkoPalette.h"
#include "ui/widgets/FlashButton.h"
#include "ui/widgets/PadButton.h"
#include "ui/widgets/PadSwitchFlashOverlay.h"
#include "ui/widgets/SpeakerButton.h"

#include <memory>

using namespace dalko::test;

namespace
{
    /** Alpha byte of an interior pixel, and its colour at full alpha. */
    void expectTint (const juce::Image& image, int x, int y, juce::Colour colour, int alpha)
    {
        // The alpha byte must match exactly, but the colour is checked only above alpha 40. JUCE
        // stores ARGB pixels premultiplied, so reading back a faint pixel magnifies rounding: at
        // alpha 11 one stored level is about 23 levels of colour, at alpha 56 about 4.6, which the
        // tolerance of 4 can follow.
        const auto c = image.getPixelAt (x, y);
        EXPECT_EQ ((int) c.getAlpha(), alpha) << "at " << x << ", " << y;
        if (alpha > 40)
            EXPECT_TRUE (colourNear (c.withAlpha ((juce::uint8) 255), colour, 4)) << "at " << x << ", " << y;
    }
}

// The timer is fired by hand, so the decay is checked tick by tick without a message loop. The
// level falls by 0.05 a tick from 1 and scales a peak alpha of 0.85: 0.85 x 255 gives 217, ten
// ticks leave 0.5 and alpha 108, nineteen leave 0.05 and alpha 11.
TEST (WidgetFlashButtonTest, GlowStartsAt217AndFadesOverTwentyTicks)
{
    BareLookAndFeel bare;   // only the glow is drawn
    FlashButton button ("SHUFFLE");
    button.setSize (90, 24);
    // Declared last and so destroyed first, while the button and the look-and-feel still exist.
    // JUCE needs a look-and-feel to outlive the components that use it; keep this order.
    ScopedLookAndFeel scoped (button, bare);
    // Steel is the default; setting spark next shows that paint reads the member, not a fixed
    // colour.
    EXPECT_EQ (button.flashColour, dalkoSteel);
    button.flashColour = dalkoSpark;

    EXPECT_EQ (render (button).getPixelAt (45, 12).getAlpha(), 0);

    button.startFlash();
    EXPECT_TRUE (WidgetTestProbe::timerRunning (button));
    EXPECT_EQ (WidgetTestProbe::timerInterval (button), 33);
    auto image = render (button);
    expectTint (image, 45, 12, dalkoSpark, 217);
    expectTint (image, 2, 2, dalkoSpark, 217);    // the glow fills the face (0.5, 0.5, 89, 23)
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 100);   // rounded corner

    for (int i = 0; i < 10; ++i)
        WidgetTestProbe::fireTimer (button);
    expectTint (render (button), 45, 12, dalkoSpark, 108);   // 0.5 x 0.85 x 255

    for (int i = 0; i < 9; ++i)
        WidgetTestProbe::fireTimer (button);
    // Nineteen float subtractions of 0.05 gather rounding error, hence a near comparison here.
    EXPECT_NEAR (WidgetTestProbe::flashLevel (button), 0.05f, 1.0e-5f);
    EXPECT_TRUE (WidgetTestProbe::timerRunning (button));
    expectTint (render (button), 45, 12, dalkoSpark, 11);

    WidgetTestProbe::fireTimer (button);   // the 20th tick
    // Compared exactly: a tiny remainder after twenty subtractions would keep the timer running
    // for one more tick, so the level has to land on zero itself.
    EXPECT_EQ (WidgetTestProbe::flashLevel (button), 0.0f);
    EXPECT_FALSE (WidgetTestProbe::timerRunning (button));
    EXPECT_EQ (render (button).getPixelAt (45, 12).getAlpha(), 0);
}

// The same glow, now blended over a themed face. The expected colours are computed from the panel
// colour, so the sampled pixel must show nothing else when idle.
TEST (WidgetFlashButtonTest, RendersOverTheButtonFace)
{
    DalkoLookAndFeel theme;
    FlashButton button ("RANDOMIZE");
    ScopedLookAndFeel scoped (button, theme);
    button.setSize (104, 24);
    button.setColour (juce::TextButton::buttonColourId, dalkoBgPanel);
    button.setColour (juce::TextButton::textColourOffId, dalkoDim);
    button.flashColour = dalkoSpark;
    const auto idle = render (button);
    savePng (idle, "flashbutton-idle");
    // Proves that (6, 4) is plain panel colour, free of text and border; the two blends below rest
    // on it.
    EXPECT_TRUE (pixelNear (idle, 6, 4, dalkoBgPanel, 1));

    button.startFlash();
    const auto start = render (button);
    savePng (start, "flashbutton-start");
    // At alpha 217 the pixel is about 85 % spark and 15 % panel. The tolerance of 2 leaves room
    // for rounding in the blend.
    EXPECT_TRUE (pixelNear (start, 6, 4, over (dalkoBgPanel, dalkoSpark.withAlpha ((juce::uint8) 217)), 2));

    for (int i = 0; i < 10; ++i)
        WidgetTestProbe::fireTimer (button);
    const auto mid = render (button);
    savePng (mid, "flashbutton-mid");
    EXPECT_TRUE (pixelNear (mid, 6, 4, over (dalkoBgPanel, dalkoSpark.withAlpha ((juce::uint8) 108)), 2));

    // A new flash restarts at full strength.
    button.startFlash();
    EXPECT_EQ (WidgetTestProbe::flashLevel (button), 1.0f);
}

// Here the peak alpha is 0.22 (0.22 x 255 = 56) and a tick takes 0.065. Fifteen ticks leave 0.025;
// the sixteenth would go to -0.04, so the level ends there and the timer stops, after about 530
// ms.
TEST (WidgetPadSwitchFlash, TintsTheWholeRowAndEndsOnTheSixteenthTick)
{
    PadSwitchFlashOverlay overlay;
    overlay.setSize (820, 50);
    // JUCE skips painting what lies behind an opaque component, so an opaque overlay would blank
    // the pads under it.
    EXPECT_FALSE (overlay.isOpaque());
    EXPECT_EQ (render (overlay).getPixelAt (400, 25).getAlpha(), 0);

    const auto padColour = juce::Colour (0xffe04a8c);
    overlay.startFlash (padColour);
    EXPECT_EQ (WidgetTestProbe::timerInterval (overlay), 33);
    const auto start = render (overlay);
    savePng (start, "padflash-start");
    // Two opposite corner pixels and the middle share one alpha: the tint has no inset and no
    // rounded corners, unlike the glow of FlashButton.
    for (auto [x, y] : { std::pair { 0, 0 }, { 819, 49 }, { 400, 25 } })
        expectTint (start, x, y, padColour, 56);

    // 1 - 8 x 0.065 = 0.48 is left after these ticks.
    for (int i = 0; i < 8; ++i)
        WidgetTestProbe::fireTimer (overlay);
    const auto mid = render (overlay);
    savePng (mid, "padflash-mid");
    expectTint (mid, 400, 25, padColour, 27);   // 0.48 x 0.22 x 255

    for (int i = 0; i < 7; ++i)
        WidgetTestProbe::fireTimer (overlay);
    EXPECT_TRUE (WidgetTestProbe::timerRunning (overlay));   // 15 ticks: 0.025 left
    WidgetTestProbe::fireTimer (overlay);
    EXPECT_FALSE (WidgetTestProbe::timerRunning (overlay));
    EXPECT_EQ (render (overlay).getPixelAt (400, 25).getAlpha(), 0);
}

// Six ticks bring the first flash down to 0.61, where alpha would be about 34. The second start
// has to replace both colour and level; keeping either one fails a check below.
TEST (WidgetPadSwitchFlash, RestartTakesTheNewColourAtFullLevel)
{
    PadSwitchFlashOverlay overlay;
    overlay.setSize (820, 50);
    overlay.startFlash (dalkoSteel);
    for (int i = 0; i < 6; ++i)
        WidgetTestProbe::fireTimer (overlay);

    overlay.startFlash (dalkoSpark);
    EXPECT_EQ (WidgetTestProbe::flashLevel (overlay), 1.0f);
    expectTint (render (overlay), 10, 10, dalkoSpark, 56);
}

// JUCE gives a click to the frontmost component that accepts the point, and the overlay covers the
// whole row. It therefore has to decline the mouse both when idle and during a flash, which is why
// one click comes before startFlash and one after it.
TEST (WidgetPadSwitchFlash, ClicksPassThroughToThePads)
{
    juce::Component row;
    row.setSize (820, 50);
    PadButton pad ("1");
    pad.setBounds (3, 2, 59, 46);
    PadSwitchFlashOverlay overlay;
    overlay.setBounds (row.getLocalBounds());
    row.addAndMakeVisible (pad);
    row.addAndMakeVisible (overlay);   // on top of the pad
    int clicks = 0;
    pad.onClick = [&] { ++clicks; };

    DesktopMouse mouse (row, DesktopMouse::Source::pen);
    mouse.click ({ 30.0f, 25.0f });
    overlay.startFlash (dalkoSpark);
    mouse.click ({ 30.0f, 25.0f });
    EXPECT_EQ (clicks, 2);
}

TEST (WidgetFlashTimers, RealTimerEndsTheFlash)
{
    FlashButton button ("SHUFFLE");
    button.setSize (90, 24);
    button.startFlash();

    // 20 ticks of 33 ms; allow a loaded machine plenty of slack.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    // Timer callbacks arrive through the message loop, so it has to run for the level to fall. The
    // loop also ends at the deadline; the checks after it tell the two endings apart.
    while (WidgetTestProbe::timerRunning (button) && juce::Time::getMillisecondCounter() < deadline)
        runMessageLoopFor (20);

    EXPECT_FALSE (WidgetTestProbe::timerRunning (button));
    EXPECT_EQ (WidgetTestProbe::flashLevel (button), 0.0f);
}

TEST (WidgetFlashTimers, DestroyedMidFlashGetsNoMoreCallbacks)
{
    // Under AddressSanitizer a tick into a freed widget fails this test.
    auto button = std::make_unique<FlashButton> ("RANDOMIZE");
    auto overlay = std::make_unique<PadSwitchFlashOverlay>();
    button->setSize (90, 24);
    overlay->setSize (820, 50);
    button->startFlash();
    overlay->startFlash (dalkoSpark);
    // Long enough for about two ticks of 33 ms and far short of the end of either flash. The level
    // strictly between 0 and 1 shows that real ticks arrive and that the button is destroyed in
    // mid-flash.
    runMessageLoopFor (80);
    EXPECT_GT (WidgetTestProbe::flashLevel (*button), 0.0f);
    EXPECT_LT (WidgetTestProbe::flashLevel (*button), 1.0f);

    button.reset();
    overlay.reset();
    // Spans more than four tick periods, so a callback still pending for either widget would run
    // within it.
    runMessageLoopFor (150);

    auto banner = std::make_unique<juce::Component>();
    (void) banner;
}

//==============================================================================
namespace
{
    /** Checks that the icon shows, every fully opaque pixel in this colour. */
    void expectIconIn (const juce::Image& image, juce::Colour colour)
    {
        // Only pixels at alpha 255 are counted and compared. Smoothed edge pixels are partly
        // transparent, and their colour comes back with rounding errors beyond the tolerance of 1.
        int opaque = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getAlpha() == 255)
                {
                    ++opaque;
                    // Stops at the first wrong pixel instead of reporting hundreds. ASSERT returns
                    // from this helper only; the calling test goes on.
                    ASSERT_TRUE (colourNear (c, colour, 1)) << x << ", " << y;
                }
            }
        // Without this minimum an empty image would pass, as the loop would have nothing to
        // compare.
        EXPECT_GT (opaque, 5);
    }
}

TEST (WidgetSpeaker, NameTooltipAndIconPlacement)
{
    SpeakerButton speaker;
    speaker.setSize (28, 26);
    EXPECT_EQ (speaker.getName(), "audition");
    EXPECT_EQ (speaker.getTooltip(), "Audition original file");

    const auto image = render (speaker);
    savePng (image, "speaker-normal");
    expectIconIn (image, dalkoSteel);
    EXPECT_EQ (WidgetTestProbe::iconColour (speaker), dalkoSteel);

    // Fitted into (7, 6.5, 14, 13), aspect kept: the full 14 px wide, about
    // 11.8 px high, centred from y 7.1.
    const auto inked = boundsOf (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0; });
    // These limits leave about a pixel of play, because the bounds include each pixel with any
    // alpha, even faint edge ones. getRight and getBottom are exclusive: ink up to column 20 gives
    // 21.
    EXPECT_GE (inked.getX(), 7);
    EXPECT_LE (inked.getX(), 8);
    EXPECT_GE (inked.getRight(), 19);
    EXPECT_LE (inked.getRight(), 21);
    EXPECT_GE (inked.getY(), 6);
    EXPECT_LE (inked.getBottom(), 20);
    EXPECT_NEAR (inked.toFloat().getCentreY(), 13.0f, 1.0f);
}

TEST (WidgetSpeaker, PressHoverAndLeaveRecolourTheIcon)
{
    SpeakerButton speaker;
    speaker.setSize (28, 26);
    int clicks = 0;
    speaker.onClick = [&] { ++clicks; };

    {
        // A real press shows spark; the release is a click.
        DesktopMouse pen (speaker, DesktopMouse::Source::pen);
        // The pointer hovers before it presses, and the image is taken while it is still held
        // down. The block ends the pen's life before the steps below set states directly.
        pen.move ({ 14.0f, 13.0f });
        pen.press ({ 14.0f, 13.0f });
        const auto pressed = render (speaker);
        savePng (pressed, "speaker-pressed");
        expectIconIn (pressed, dalkoSpark);
        EXPECT_EQ (WidgetTestProbe::iconColour (speaker), dalkoSpark);
        pen.release ({ 14.0f, 13.0f });
        EXPECT_EQ (clicks, 1);
    }

    // Pressed, released while hovered, then left: each paint recolours the
    // icon from the colour it had last.
    const std::pair<juce::Button::ButtonState, juce::Colour> steps[] = {
        { juce::Button::buttonDown,   dalkoSpark },
        { juce::Button::buttonOver,   dalkoSteel.brighter (0.25f) },
        { juce::Button::buttonNormal, dalkoSteel },
        { juce::Button::buttonOver,   dalkoSteel.brighter (0.25f) },
    };

    // The order of the rows matters, as each state starts from the icon the previous one left.
    // Hover is entered once from pressed and once from normal; a paint that lost track of the
    // icon's present colour would fail at the following step.
    for (const auto& [state, colour] : steps)
    {
        // Sets the state without a click, so hover and normal can be painted without moving a
        // pointer.
        speaker.setState (state);
        const auto image = render (speaker);
        if (state == juce::Button::buttonOver)
            savePng (image, "speaker-hovered");
        expectIconIn (image, colour);
        EXPECT_EQ (WidgetTestProbe::iconColour (speaker), colour);
    }
}
