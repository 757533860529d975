/*
 * Draws the panel's fixed background and header, and places its controls over them. Painting and
 * layout share the header and strip heights, so changing either constant moves the painted band
 * and the body below it together. The header's controls sit at fixed offsets from the left or
 * right edge, while the body is a rectangle that each row cuts its height from, top to bottom. The
 * order of those cuts is therefore the order on screen, and a change to one row's height shifts
 * every row below it.
 */
#include "DalkoEditorContent.h"

#include "compat/FontOptions.h"
#include "ui/DalkoPalette.h"

namespace
{
    constexpr int headerHeight = 44;
    constexpr int stripHeight = 3;
    constexpr int gridSpacing = 40;

    // The logo's box: as tall as the header less 8.7 above and below, as wide
    // as the logo's own view box (871.56 x 449.23) in proportion.
    constexpr float logoHeight = 26.6f;
    constexpr float logoWidth = 51.607185f;
    constexpr float logoTop = 8.7f;
    constexpr float logoRightMargin = 12.0f;

   #ifndef JucePlugin_VersionString
    // The version text is joined from string literals, so it needs this macro to be a literal even
    // when the build does not define it.
    #define JucePlugin_VersionString "0.0.0"
   #endif

    // The project's own version, as the bundles carry it.
    const juce::String versionText { "v" JucePlugin_VersionString };
    const juce::String footerText { "PATTERN TRIGGERS  MIDI 36-47   |   SLICE TRIGGERS  MIDI 48+" };

    /** Width of the glyph bounds of one line of text, whitespace included. */
    float runWidth (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        // A count of -1 takes the glyphs through to the end of the line.
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    }
}

void DalkoEditorContent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (dalkoBgDark);

    // Grid: single-pixel lines every 40 pixels; the header covers its top.
    g.setColour (dalkoBgPanel.withAlpha ((juce::uint8) 0x99));
    // The width bounds this loop, so it needs its own test for a panel without height; the loop
    // over y ends at once in that case.
    if (h > 0)
        for (int x = 0; x < w; x += gridSpacing)
            g.fillRect (x, 0, 1, h);
    for (int y = 0; y < h; y += gridSpacing)
        g.fillRect (0, y, w, 1);

    g.setColour (dalkoBgMid);
    g.fillRect (0, 0, w, headerHeight);

    // Title: "DAL", the spark "K", "O", each run starting where the glyphs
    // of the one before end.
    const auto titleFont = dalko::makeFont (dalko::FontOptions ("Verdana", 20.0f, juce::Font::plain));
    g.setFont (titleFont);

    struct Run { const char* text; juce::Colour colour; };
    const Run runs[] = { { "DAL", juce::Colours::white }, { "K", dalkoSpark }, { "O", juce::Colours::white } };

    auto x = 16.0f;
    for (const auto& run : runs)
    {
        const auto width = runWidth (titleFont, run.text);
        // The box is 2 pixels wider than the measured run so that rounding cannot cut off its last
        // glyph; x advances by the measured width alone, which leaves no gap between runs.
        g.setColour (run.colour);
        g.drawText (run.text, juce::Rectangle<float> (x, 0.0f, width + 2.0f, (float) headerHeight),
                    juce::Justification::centredLeft, false);
        x += width;
    }

    // Version: 6 pixels after the title, centred on the header like it.
    {
        const auto font = theme.numbersFont (14.0f);
        // The text is placed by its baseline: the top of the centred line plus the ascent. A font
        // 14 high would have its top at (44 - 14) / 2 = 15.
        const auto baseline = ((float) headerHeight - font.getHeight()) * 0.5f + font.getAscent();

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, versionText, x + 6.0f, baseline);
        g.setColour (dalkoDim);
        glyphs.draw (g);
    }

    if (logo != nullptr)
        logo->drawWithin (g, { (float) w - logoRightMargin - logoWidth, logoTop, logoWidth, logoHeight },
                          juce::RectanglePlacement::centred, 1.0f);

    juce::ColourGradient strip (dalkoSteelDim, 0.0f, 0.0f, dalkoSpark, (float) w, 0.0f, false);
    // The middle colour sits at 70 percent of the width, so the last stop fills only the right
    // end.
    strip.addColour (0.7, dalkoSteel);
    g.setGradientFill (strip);
    g.fillRect (0, headerHeight, w, stripHeight);

    g.setColour (dalkoDim);
    g.setFont (theme.lettersFont());
    g.drawText (footerText, juce::Rectangle<int> (16, h - 20, w - 32, 14), juce::Justification::centredLeft, false);
}

void DalkoEditorContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Header row.
    presetBox.setBounds (124, 8, 232, 28);
    saveButton.setBounds (362, 8, 54, 28);
    deleteButton.setBounds (420, 8, 44, 28);
    redoButton.setBounds (w - 124, 8, 24, 28);
    undoButton.setBounds (w - 154, 8, 24, 28);
    helpButton.setBounds (w - 184, 8, 24, 28);
    // Fills the space from the delete button's right edge (420 + 44 = 464) to 6 pixels before the
    // help button: at width 900 it is 246 wide and ends at 710, with help at 716. Below width 664
    // the minimum of 10 applies.
    tempoLabel.setBounds (464, 8, juce::jmax (10, w - 654), 28);

    auto body = getLocalBounds();
    body.removeFromTop (headerHeight + stripHeight);
    body = body.reduced (16, 8);

    waveform.setBounds (body.removeFromTop (150));

    // File row: LOAD, speaker, PLAY from the left; MODE and EDIT groups from
    // the right; the file line in between.
    {
        // Both ends are cut first because the file line takes whatever remains. The fixed parts
        // use 174 on the left and 262 on the right, so a row of 868 leaves it 432.
        auto row = body.removeFromTop (28);
        loadButton.setBounds (row.removeFromLeft (80).reduced (0, 3));
        row.removeFromLeft (6);
        auditionButton.setBounds (row.removeFromLeft (28).reduced (0, 1));
        row.removeFromLeft (6);
        playButton.setBounds (row.removeFromLeft (44).reduced (0, 3));
        row.removeFromLeft (10);

        auto mode = row.removeFromRight (114);
        playModeButton.setBounds (mode.removeFromRight (70).reduced (0, 3));
        mode.removeFromRight (4);
        playModeLabel.setBounds (mode);
        row.removeFromRight (10);

        auto edit = row.removeFromRight (128);
        editScopeButton.setBounds (edit.removeFromRight (84).reduced (0, 3));
        edit.removeFromRight (4);
        editScopeLabel.setBounds (edit);
        row.removeFromRight (10);

        fileLabel.setBounds (row);
    }

    body.removeFromTop (16);

    // Knobs in seven equal columns, each with its title underneath.
    {
        auto row = body.removeFromTop (92);
        // Integer division leaves up to 6 pixels unused at the right: a row of 968 gives columns
        // of 138 and 2 over.
        const auto column = row.getWidth() / 7;

        // The two arrays are paired by index, so their order must match, and their length must
        // agree with the 7 in the division and the loop.
        juce::Slider* knobs[] = { &gainKnob, &pitchKnob, &attackKnob, &releaseKnob, &thresholdKnob, &barsKnob, &chanceKnob };
        juce::Label* titles[] = { &gainLabel, &pitchLabel, &attackLabel, &releaseLabel, &thresholdLabel, &barsLabel, &chanceLabel };

        for (int k = 0; k < 7; ++k)
        {
            auto cell = row.removeFromLeft (column);
            titles[k]->setBounds (cell.removeFromBottom (14));
            // The title's 14 pixels leave 78 of the row's 92, so a knob at its widest has square
            // bounds.
            const auto knobWidth = juce::jmin (78, cell.getWidth());
            knobs[k]->setBounds (cell.getX() + (cell.getWidth() - knobWidth) / 2, cell.getY(), knobWidth, cell.getHeight());
        }
    }

    body.removeFromTop (14);

    // The row is passed by value, so the cuts made here leave the body as it is.
    const auto layOutDivisionRow = [] (juce::Rectangle<int> row, juce::Component& toggle,
                                       juce::Component& title, juce::Component& selector)
    {
        toggle.setBounds (row.removeFromLeft (130).reduced (4, 6));
        row.removeFromLeft (6);
        title.setBounds (row.removeFromLeft (66));
        selector.setBounds (row.reduced (2, 0));
    };

    layOutDivisionRow (body.removeFromTop (40), sliceModeButton, gridDivLabel, gridDivSelector);
    body.removeFromTop (6);
    layOutDivisionRow (body.removeFromTop (40), snapGridButton, snapDivLabel, snapDivSelector);
    body.removeFromTop (8);

    {
        auto row = body.removeFromTop (28);
        const auto cellWidth = row.getWidth() / 3;
        for (auto* toggle : { &pitchPreserveButton, &reverseButton, &hostSyncButton })
            toggle->setBounds (row.removeFromLeft (cellWidth).reduced (4, 2));
    }

    body.removeFromTop (16);

    {
        // Cuts from the right run inwards, so the buttons read shuffle, randomize, sequencer from
        // left to right.
        auto row = body.removeFromTop (26);
        patternsLabel.setBounds (row.removeFromLeft (120));
        seqButton.setBounds (row.removeFromRight (84).reduced (3, 1));
        row.removeFromRight (6);
        randomizeButton.setBounds (row.removeFromRight (110).reduced (3, 1));
        row.removeFromRight (6);
        shuffleButton.setBounds (row.removeFromRight (96).reduced (3, 1));
    }

    body.removeFromTop (8);

    // Pads in twelve equal cells; each lock sits in its pad's lower left corner.
    {
        auto row = body.removeFromTop (50);
        // Copied before the loop, which uses up row; the flash overlay needs the whole row's
        // position afterwards.
        const auto padRow = row;
        const auto cellWidth = body.getWidth() / 12;

        // One index serves both arrays, so there must be a lock for each pad, and the 12 in the
        // division must follow the number of pads.
        for (size_t i = 0; i < padButtons.size(); ++i)
        {
            const auto pad = row.removeFromLeft (cellWidth).reduced (3, 2);
            padButtons[i].setBounds (pad);
            // The lock is at most 38 wide and never negative: a pad of 66 gives 44 - 6 = 38, one
            // of 40 gives 34, and one of 5 gives 0.
            lockButtons[i].setBounds (pad.getX() + 4, pad.getBottom() - 14,
                                      juce::jmax (0, juce::jmin (pad.getWidth(), 44) - 6), 12);
        }

        // Spans the panel's full width from x = 0, so horizontal positions inside the overlay
        // equal the panel's own.
        padFlashOverlay.setBounds (0, padRow.getY(), w, padRow.getHeight());
    }

    helpOverlay.setBounds (0, 0, w, h);
    // Raised above the other controls without taking the keyboard focus.
    helpOverlay.toFront (false);

    // Called last, when the bounds set above are final.
    if (onLayout)
        onLayout();
}
