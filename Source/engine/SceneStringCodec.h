#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** Number formats and splitting of the scene strings (patterns, scene
    settings, slices), shared by the saved state and the preset files.
    Pure functions; any thread. */
struct SceneStringCodec
{
    /** Six significant digits in general notation, '.' whatever the locale:
        0.4f gives "0.4", 20 gives "20", 1e-5 gives "1e-05". */
    static juce::String formatFloat (float value);

    /** "1" or "0". */
    static juce::String formatBool (bool value) { return value ? "1" : "0"; }

    /** Decimal ints joined by ",". Linear in the count, as is appendInts. */
    static juce::String joinInts (const juce::Array<int>& values);

    /** joinInts' text appended to text. */
    static void appendInts (std::string& text, const juce::Array<int>& values);

    /** The most steps a decoded pattern keeps beyond its loop's slice count:
        a pattern holds about as many steps as its loop has slices (a fresh
        bank gives one per slice), more only when kept over a loop with
        fewer. Every block walks all of a pattern's steps, and at 65,536 that
        already takes a good part of a block's time. */
    static constexpr int maxStepsPerPattern = 1 << 16;

    /** Every separator splits and empty tokens stay; an empty text gives no token. */
    static juce::StringArray split (const juce::String& text, const char* separator);

    /** A run of a scene string's UTF-8 bytes: a group or a field. */
    struct Range { const char* begin; const char* end; };

    /** The first `most` groups of text cut at separator as split() cuts
        them, as ranges into text's UTF-8 (valid while text lives); none for
        an empty text. Never copies or holds more than those groups. */
    static std::vector<Range> firstGroups (const juce::String& text, char separator, int most);

    /** readInt of each ","-field of range, the first `most` of them appended
        to values; returns how many fields split() would give (0 for an empty
        range). Linear in the range, whatever `most`. */
    static int readInts (Range range, int most, juce::Array<int>& values);

    /** atoi: leading white space, a sign, digits up to the first other character. */
    static int readInt (const juce::String& field);

    /** JUCE's getDoubleValue narrowed to float; text that is not a number reads as 0. */
    static float readFloat (const juce::String& field);

    /** The text with every exponent of more than nine significant digits
        written as 999999999: JUCE's number reader adds up exponent digits in
        an int, which such an exponent overflows (undefined behaviour), while
        any exponent that large reads as infinity or zero anyway. Other text
        is returned as it is. */
    static juce::String boundExponents (const juce::String& text);

    /** boundExponents on the numbers of a saved state's or a preset's root
        element that JUCE reads itself: its "uiScale" and the "value" of each
        child (a parameter's, whatever the child's tag). Both kinds of file
        come from outside. */
    static void boundExponents (juce::XmlElement& root);
};
