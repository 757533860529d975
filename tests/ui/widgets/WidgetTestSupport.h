#pragma once

// Shared helpers of the widget tests: a friend probe into the widgets' timers,
// rendering into images, pixel comparisons and a mouse that drives real
// components through their desktop peer.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/PngFiles.h"

#include <climits>
#include <cmath>

/** Befriended by the widgets with timers: fires or inspects those timers
    without waiting for them. */
struct WidgetTestProbe
{
    template <typename Widget> static void fireTimer (Widget& w)        { w.timerCallback(); }
    template <typename Widget> static bool timerRunning (Widget& w)     { return w.isTimerRunning(); }
    template <typename Widget> static int timerInterval (Widget& w)     { return w.getTimerInterval(); }
    template <typename Widget> static float flashLevel (Widget& w)      { return w.flashLevel; }
    template <typename Widget> static juce::Colour iconColour (Widget& w) { return w.iconColour; }
};

namespace dalko::test
{
    /** Paints a component (and its children) into a fresh transparent image. */
    inline juce::Image render (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }

    /** Saves a render under /tmp/dalko-widgets for a person to look at. */
    inline void savePng (const juce::Image& image, const juce::String& name)
    {
        writePngWithZoom (image, juce::File ("/tmp/dalko-widgets"), name);
    }

    /** What the software renderer gives when colour top covers a pixel of
        colour base by the given fraction. */
    inline juce::Colour over (juce::Colour base, juce::Colour top, float coverage = 1.0f)
    {
        return base.overlaidWith (top.withMultipliedAlpha (coverage));
    }

    inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
    {
        const auto diff = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };

        // Colour channels mean little where a pixel is almost transparent.
        const bool compareRgb = expected.getAlpha() > 16 || actual.getAlpha() > 16;

        if (diff (actual.getAlpha(), expected.getAlpha()) <= tolerance
            && (! compareRgb || (diff (actual.getRed(), expected.getRed()) <= tolerance
                                 && diff (actual.getGreen(), expected.getGreen()) <= tolerance
                                 && diff (actual.getBlue(), expected.getBlue()) <= tolerance)))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true)
                                             << " is not within " << tolerance << " of "
                                             << expected.toDisplayString (true);
    }

    inline ::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 3)
    {
        auto r = colourNear (image.getPixelAt (x, y), expected, tolerance);
        if (! r)
            r << " at (" << x << ", " << y << ")";
        return r;
    }

    /** Bounds of the pixels inside area that satisfy a test; empty when none. */
    template <typename Predicate>
    juce::Rectangle<int> boundsOf (const juce::Image& image, juce::Rectangle<int> area, Predicate&& test)
    {
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (test (image.getPixelAt (x, y)))
                {
                    left = juce::jmin (left, x);   top = juce::jmin (top, y);
                    right = juce::jmax (right, x); bottom = juce::jmax (bottom, y);
                }

        return right < left ? juce::Rectangle<int>()
                            : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
    }

    /** Matches pixels of about this colour drawn at nearly full strength. */
    inline auto strong (juce::Colour colour, int tolerance = 12)
    {
        return [colour, tolerance] (juce::Colour c) { return (bool) colourNear (c, colour, tolerance); };
    }

    enum class TextCall { drawText, drawFittedText };

    /** Checks that the image shows text drawn into textArea on a uniform
        background, comparing the pixels of compareArea with a reference
        drawing: drawText without ellipsis (the widgets) or drawFittedText on
        one line (the theme's button text). */
    inline ::testing::AssertionResult showsText (const juce::Image& image, juce::Rectangle<int> compareArea,
                                                 juce::Rectangle<float> textArea, const juce::String& text,
                                                 const juce::Font& font, juce::Colour colour, juce::Colour background,
                                                 juce::Justification justification = juce::Justification::centred,
                                                 TextCall call = TextCall::drawText)
    {
        juce::Image reference (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        {
            juce::Graphics g (reference);
            g.fillAll (background);
            g.setColour (colour);
            g.setFont (font);
            if (call == TextCall::drawText)
                g.drawText (text, textArea, justification, false);
            else
                g.drawFittedText (text, textArea.toNearestInt(), justification, 1);
        }

        int inked = 0;
        for (int y = compareArea.getY(); y < compareArea.getBottom(); ++y)
            for (int x = compareArea.getX(); x < compareArea.getRight(); ++x)
            {
                const auto expected = reference.getPixelAt (x, y);
                if (expected != background)
                    ++inked;

                if (! colourNear (image.getPixelAt (x, y), expected, 4))
                    return ::testing::AssertionFailure() << "\"" << text << "\" differs at (" << x << ", " << y << "): "
                                                         << image.getPixelAt (x, y).toDisplayString (true) << " instead of "
                                                         << expected.toDisplayString (true);
            }

        if (inked == 0)
            return ::testing::AssertionFailure() << "\"" << text << "\" has no pixels in the compared area";

        return ::testing::AssertionSuccess();
    }

    /** A mouse event for calling a component's handlers directly. */
    inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<float> pos,
                                          juce::ModifierKeys mods = {}, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, pos, now, clicks, false);
    }

    /** Puts a component on the desktop and sends it pointer events through its
        peer, as the windowing system would: JUCE's own input source then
        tracks the component under the pointer, counts clicks by the events'
        times and calls the handlers.

        JUCE's buttons ask the real X pointer whether a mouse is over them,
        and test processes running side by side share one display, so button
        tests use a pen source, whose position travels with its events (JUCE
        offers touch sources only on touch screens). */
    class DesktopMouse
    {
    public:
        using Source = juce::MouseInputSource::InputSourceType;

        explicit DesktopMouse (juce::Component& c, Source sourceType = Source::mouse)
            : comp (c), type (sourceType)
        {
            comp.setTopLeftPosition (40, 40);
            comp.addToDesktop (0);
            comp.setVisible (true);
        }

        ~DesktopMouse()
        {
            comp.removeFromDesktop();
        }

        void move (juce::Point<float> p)                            { send (p, modifiers); }
        void press (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            modifiers = mods;
            send (p, modifiers);
        }
        void drag (juce::Point<float> p)                            { send (p, modifiers); }
        void release (juce::Point<float> p)
        {
            modifiers = modifiers.withoutMouseButtons();
            send (p, modifiers);
        }

        void click (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            move (p);
            press (p, mods);
            release (p);
            pause();
        }

        void doubleClick (juce::Point<float> p)
        {
            move (p);
            press (p); release (p);
            press (p); release (p);
            pause();
        }

        /** Leaves enough (event) time that the next press starts a new click. */
        void pause()   { time += 2000; }

        /** Moves the pointer off the component. */
        void leave()   { send ({ -50.0f, -50.0f }, modifiers); }

    private:
        void send (juce::Point<float> p, juce::ModifierKeys mods)
        {
            auto* peer = comp.getPeer();
            ASSERT_NE (peer, nullptr);
            time += 30;
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent (type, p, mods,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time);
        }

        juce::Component& comp;
        Source type;
        juce::ModifierKeys modifiers;
        juce::int64 time = juce::Time::currentTimeMillis();
    };

    /** A look-and-feel that draws no button background and no button text, so
        that a render holds only what a widget draws itself. */
    struct BareLookAndFeel : juce::LookAndFeel_V4
    {
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& colour, bool over, bool down) override
        {
            ++backgrounds;
            lastColour = colour;
            lastOver = over;
            lastDown = down;
        }

        void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

        int backgrounds = 0;
        juce::Colour lastColour;
        bool lastOver = false, lastDown = false;
    };

    /** Installs a look-and-feel on a component for the scope. */
    struct ScopedLookAndFeel
    {
        ScopedLookAndFeel (juce::Component& c, juce::LookAndFeel& lnf) : comp (c) { comp.setLookAndFeel (&lnf); }
        ~ScopedLookAndFeel() { comp.setLookAndFeel (nullptr); }
        juce::Component& comp;
    };
}
