/*
 * Paints buttons, boxes, labels and sliders for JUCE, which calls the draw and font methods when a
 * control using this theme is painted or laid out. Most colours come from the table filled in the
 * constructor, which a control can override with its own; slider greys are fixed here and slider
 * accents come from a property on the slider. Words go through lettersFont and figures through
 * numbersFont, with the component ID "num" or a slider parent selecting the latter. Desktop
 * windows receive the theme from themeWindow and are released by closeWindowsInTheme, which has to
 * run while the theme is alive.
 */
#include "DalkoLookAndFeel.h"

#include "BinaryData.h"
#include "compat/FontOptions.h"
#include "ui/DalkoPalette.h"

namespace
{
    // JUCE reads this factor as a share of the font height, so letters at height 10 get 0.8 extra
    // spacing and figures at height 14 get 1.12.
    constexpr float themeKerning = 0.08f;
    constexpr float cornerSize = 3.0f;

    const juce::Colour sliderTrackColour { 0xff2a2a2a };
    const juce::Colour knobBodyColour    { 0xff1a1a1a };
    const juce::Colour knobRimColour     { 0xff303030 };

    juce::Colour accentOf (const juce::Slider& slider)
    {
        // The property is stored as a signed int, so an opaque colour arrives negative: 0xff66c1dc
        // is held as -10042916. Widening to int64 and then cutting to uint32 keeps the low 32 bits
        // and gives the same ARGB value back. A missing or void property falls through to steel.
        if (const auto* accent = slider.getProperties().getVarPointer ("accentColour"))
            if (! accent->isVoid())
                return juce::Colour (static_cast<juce::uint32> (static_cast<juce::int64> (*accent)));

        return dalkoSteel;
    }
}

DalkoLookAndFeel::DalkoLookAndFeel()
{
    // These are defaults for the whole theme: findColour reaches them when the control has no
    // colour of its own under that ID.
    setColour (juce::PopupMenu::backgroundColourId,            dalkoBgPanel);
    setColour (juce::PopupMenu::textColourId,                  dalkoText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff333333));
    setColour (juce::PopupMenu::highlightedTextColourId,       juce::Colour (0xffffffff));
    setColour (juce::AlertWindow::backgroundColourId,          dalkoBgPanel);
    setColour (juce::AlertWindow::textColourId,                dalkoText);
    setColour (juce::AlertWindow::outlineColourId,             juce::Colour (0xff444444));
    setColour (juce::TextEditor::backgroundColourId,           dalkoBgMid);
    setColour (juce::TextEditor::textColourId,                 dalkoText);
    setColour (juce::TextEditor::outlineColourId,              juce::Colour (0xff444444));
    setColour (juce::TextEditor::focusedOutlineColourId,       dalkoSteel);
    setColour (juce::TextButton::buttonColourId,               dalkoBgPanel);
    setColour (juce::TextButton::textColourOffId,              dalkoDim);
    setColour (juce::TextButton::textColourOnId,               juce::Colour (0xff000000));
    setColour (juce::ComboBox::backgroundColourId,             dalkoBgMid);
    setColour (juce::ComboBox::textColourId,                   dalkoText);
    setColour (juce::ComboBox::outlineColourId,                juce::Colour (0xff333333));
    setColour (juce::ScrollBar::thumbColourId,                 juce::Colour (0xff444444));
    setColour (juce::Label::textColourId,                      dalkoDim);

    // The file chooser's own dialog box (where no platform dialog exists):
    // its window, list, path box and name box in the dialogs' colours.
    setColour (juce::ResizableWindow::backgroundColourId,                          dalkoBgPanel);
    setColour (juce::FileChooserDialogBox::titleTextColourId,                      dalkoText);
    setColour (juce::FileBrowserComponent::currentPathBoxBackgroundColourId,       dalkoBgMid);
    setColour (juce::FileBrowserComponent::currentPathBoxTextColourId,             dalkoText);
    setColour (juce::FileBrowserComponent::currentPathBoxArrowColourId,            dalkoDim);
    setColour (juce::FileBrowserComponent::filenameBoxBackgroundColourId,          dalkoBgMid);
    setColour (juce::FileBrowserComponent::filenameBoxTextColourId,                dalkoText);
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId,         juce::Colour (0xff333333));
    setColour (juce::DirectoryContentsDisplayComponent::textColourId,              dalkoText);
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId,   juce::Colour (0xffffffff));
    setColour (juce::ListBox::backgroundColourId,                                  dalkoBgMid);
    setColour (juce::ListBox::outlineColourId,                                     juce::Colour (0xff444444));
    setColour (juce::ListBox::textColourId,                                        dalkoText);
    setColour (juce::ScrollBar::trackColourId,                                     dalkoBgMid);

    // On Linux a font file FreeType cannot read still yields a typeface, one
    // without a name or glyphs; treat that as the failure it is.
    auto face = juce::Typeface::createSystemTypefaceFor (BinaryData::Jost500Medium_ttf,
                                                         static_cast<size_t> (BinaryData::Jost500Medium_ttfSize));
    // jostTypeface stays null on either failure, and that null is what numbersFont tests to fall
    // back to Verdana. Storing a nameless face would pass that test and leave figures without
    // glyphs.
    if (face != nullptr && face->getName().isNotEmpty())
        jostTypeface = face;
}

DalkoLookAndFeel::~DalkoLookAndFeel() = default;

//==============================================================================
void DalkoLookAndFeel::themeWindow (juce::Component& window)
{
    // The window refers to the theme but does not own it, so the theme has to outlive the window
    // or be detached first, as closeWindowsInTheme does.
    window.setLookAndFeel (this);

    // The box took its background from the default look when it was made.
    if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (&window))
        box->setBackgroundColour (findColour (juce::AlertWindow::backgroundColourId));
}

// The identity of the look-and-feel object decides which windows belong here: getLookAndFeel gives
// the nearest one set on the window or its parents, else the default, and just this instance
// matches.
void DalkoLookAndFeel::closeWindowsInTheme (const juce::Component* except)
{
    auto& desktop = juce::Desktop::getInstance();

    // Gathered first: ending a modal state may change the desktop's list.
    juce::Array<juce::Component::SafePointer<juce::Component>> ours;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != except && &window->getLookAndFeel() == this)
            ours.add (window);

    // As a dismissed menu does: hidden now, its owner told 0 once the modal
    // state has ended, and then deleted by whoever owns it.
    for (auto& window : ours)
    {
        // Closing one window can delete another in the list; its SafePointer then reads null.
        if (window == nullptr)
            continue;

        window->setVisible (false);
        window->exitModalState (0);

        // Tested again because ending the modal state may have led to the window's deletion. A
        // window that lives on must lose the theme here, or it would go on referring to one about
        // to be destroyed.
        if (window != nullptr)
            window->setLookAndFeel (nullptr);
    }
}

juce::Button* DalkoLookAndFeel::createFileBrowserGoUpButton()
{
    // JUCE's file browser takes ownership of the returned button, hence the plain new.
    auto* button = new juce::DrawableButton ("up", juce::DrawableButton::ImageOnButtonBackground);

    juce::Path arrow;
    // The line runs from y 100 to y 0, so the head points up; the shaft is 40 thick, the head 100
    // wide and 50 long.
    arrow.addArrow ({ 50.0f, 100.0f, 50.0f, 0.0f }, 40.0f, 100.0f, 50.0f);

    juce::DrawablePath image;
    image.setFill (findColour (juce::TextButton::textColourOffId));
    image.setPath (arrow);
    // setImages makes its own copies, so the path on the stack may end with this method.
    button->setImages (&image);
    return button;
}

//==============================================================================
juce::Font DalkoLookAndFeel::lettersFont() const
{
    return dalko::makeFont (dalko::FontOptions ("Verdana", 10.0f, juce::Font::plain))
               .withExtraKerningFactor (themeKerning);
}

juce::Font DalkoLookAndFeel::numbersFont (float height) const
{
    const auto options = jostTypeface != nullptr
                           ? dalko::FontOptions (jostTypeface).withHeight (height)
                           : dalko::FontOptions ("Verdana", height, juce::Font::plain);

    return dalko::makeFont (options).withExtraKerningFactor (themeKerning);
}

//==============================================================================
void DalkoLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& backgroundColour,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // When both flags are set the changes stack: a grey channel of 30 goes up to about 59 and back
    // to about 51, so a pressed dark button is still lighter than at rest.
    auto c = backgroundColour;

    if (shouldDrawButtonAsHighlighted)
        c = c.brighter (0.15f);

    if (shouldDrawButtonAsDown)
        c = c.darker (0.15f);

    // Inset by half a pixel so the thin outline falls on pixel centres: a 100 by 20 button spans
    // 0.5 to 99.5 across and 0.5 to 19.5 down. jmax keeps the sizes from going negative while a
    // button has no size yet.
    const auto r = juce::Rectangle<float> (0.5f, 0.5f,
                                           juce::jmax (0.0f, (float) button.getWidth() - 1.0f),
                                           juce::jmax (0.0f, (float) button.getHeight() - 1.0f));

    g.setColour (c);
    g.fillRoundedRectangle (r, cornerSize);
    g.setColour (c.brighter (0.25f));
    g.drawRoundedRectangle (r, cornerSize, 0.7f);
}

juce::Font DalkoLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return lettersFont();
}

void DalkoLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId));
    g.setFont (button.getComponentID() == "num" ? numbersFont (14.0f) : lettersFont());
    g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(),
                      juce::Justification::centred, 1);
}

//==============================================================================
void DalkoLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                     int, int, int, int, juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerSize);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, cornerSize, 0.7f);
}

juce::Font DalkoLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return lettersFont();
}

void DalkoLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves 2 pixels at each side and 1 above and below, clear of the outline: a 120 by 24 box
    // gets a 116 by 22 label. No room is kept for an arrow, since drawComboBox draws none.
    label.setBounds (2, 1, box.getWidth() - 4, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void DalkoLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setColour (label.findColour (juce::Label::backgroundColourId));
    g.fillRoundedRectangle (label.getLocalBounds().toFloat(), cornerSize);

    // During editing the label's text editor is a child component that paints the text itself;
    // drawing here too would show it twice.
    if (label.isBeingEdited())
        return;

    auto font = getLabelFont (label);
    auto justification = label.getJustificationType();

    // Later tests win: the ID is looked at first, then the parent, so a label inside a combo box
    // gets the letters font even with the ID "num".
    if (label.getComponentID() == "num")
        font = numbersFont (14.0f);

    // A combo box's text and a slider's value box are laid out by their owner.
    if (auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent()))
    {
        font = getComboBoxFont (*box);
        justification = juce::Justification::centred;
    }
    else if (dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr)
    {
        font = numbersFont (14.0f);
        justification = juce::Justification::centred;
    }

    g.setColour (label.findColour (juce::Label::textColourId)
                      .withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
    g.setFont (font);
    g.drawFittedText (label.getText(), label.getBorderSize().subtractedFrom (label.getLocalBounds()),
                      justification, 1);
}

juce::Font DalkoLookAndFeel::getLabelFont (juce::Label&)
{
    return lettersFont();
}

//==============================================================================
void DalkoLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float minSliderPos, float maxSliderPos,
                                         juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Other styles go to the base class, which knows nothing of the accent property.
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos,
                                          minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto accent = accentOf (slider);
    const auto left = (float) x;
    const auto cy = (float) y + (float) height * 0.5f;

    g.setColour (sliderTrackColour);
    g.fillRoundedRectangle (left, cy - 1.5f, (float) width, 3.0f, 1.5f);

    g.setColour (accent);

    // sliderPos is a pixel position, not a proportion. At the far left the filled length is zero,
    // and the test skips an empty or negative width.
    if (sliderPos - left > 0.0f)
        g.fillRoundedRectangle (left, cy - 1.5f, sliderPos - left, 3.0f, 1.5f);

    g.fillRoundedRectangle (sliderPos - 4.0f, cy - 7.0f, 8.0f, 14.0f, 2.0f);
}

void DalkoLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPosProportional, float rotaryStartAngle,
                                         float rotaryEndAngle, juce::Slider& slider)
{
    const auto accent = accentOf (slider);
    const auto cx = (float) x + (float) width * 0.5f;
    const auto cy = (float) y + (float) height * 0.5f;
    // The smaller side decides, so the ring stays round and whole: 60 by 50 gives a radius of 21,
    // and the 3.5 stroke reaches 22.75 from the centre, inside the 25 available.
    const auto radius = 0.42f * (float) juce::jmin (width, height);
    const juce::PathStrokeType stroke (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, radius, radius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (sliderTrackColour);
    g.strokePath (track, stroke);

    // Angles are radians clockwise from twelve o'clock, as addCentredArc takes them. With a start
    // of -2 and an end of 2, a position of 0.75 gives -2 + 0.75 * 4 = 1.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    // At the bottom of the range the arc has almost no length, yet its rounded caps would still
    // paint a coloured dot, so it is left out.
    if (sliderPosProportional > 0.001f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, radius, radius, 0.0f, rotaryStartAngle, angle, true);
        g.setColour (accent);
        g.strokePath (value, stroke);
    }

    const auto body = 0.6f * radius;
    const juce::Rectangle<float> bodyBounds (cx - body, cy - body, 2.0f * body, 2.0f * body);
    g.setColour (knobBodyColour);
    g.fillEllipse (bodyBounds);
    g.setColour (knobRimColour);
    g.drawEllipse (bodyBounds, 0.8f);

    // Angle 0 points up while screen y grows downwards, which is why x takes the sine and y
    // subtracts the cosine: at angle 0 the tip is straight above the centre.
    const auto px = cx + 0.62f * body * std::sin (angle);
    const auto py = cy - 0.62f * body * std::cos (angle);
    g.setColour (accent);
    g.drawLine (cx, cy, px, py, 1.8f);
    g.fillEllipse (px - 2.0f, py - 2.0f, 4.0f, 4.0f);
}
