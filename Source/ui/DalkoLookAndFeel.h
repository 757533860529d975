#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor's theme: flat dark controls with rounded corners, words in the
    letters font, figures in the numbers font, and a per-knob accent read from
    the slider property "accentColour" (a 32-bit ARGB integer).

    The panel owns one instance and installs it on itself, so every child
    control inherits it. A window the panel opens (a menu, a dialog, a
    chooser's dialog box) is a desktop window of its own with no parent to
    inherit from: it is given the theme itself, never through JUCE's
    process-wide default, which other instances in the same process share.
    Message thread only (painting and layout).
*/
class DalkoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Sets the theme's colours and makes the numbers typeface from the
        embedded font. */
    DalkoLookAndFeel();
    ~DalkoLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Always the letters font; the numbers font for "num" buttons is chosen in drawButtonText. */
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** Always the letters font, so a font set on a label itself is never used. */
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

    /** Draws a desktop window the panel opened in this theme; a chooser's
        dialog box also gets the dialogs' background. */
    void themeWindow (juce::Component& window);

    /** Hides and ends every desktop window (other than except) still drawn in
        this theme, such as a menu left open: its result arrives later as 0,
        as for a dismissed menu. Windows of other instances are left alone.
        Called by the owner before the theme goes. */
    void closeWindowsInTheme (const juce::Component* except = nullptr);

    /** The chooser box's go-up arrow in the dim text colour. */
    juce::Button* createFileBrowserGoUpButton() override;

    /** The font for words: Verdana 10 plain, extra kerning 0.08. Made afresh at every call. */
    juce::Font lettersFont() const;

    /** The font for figures: the embedded Jost at the given height (Verdana
        when the typeface could not be made), extra kerning 0.08. */
    juce::Font numbersFont (float height) const;

protected:
    /** The embedded Jost Medium; null when it could not be made. */
    juce::Typeface::Ptr jostTypeface;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DalkoLookAndFeel)
};
