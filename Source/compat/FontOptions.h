#pragma once

// Font construction by options, as newer JUCE versions offer it. On JUCE 8 the
// framework's own juce::FontOptions is used; on JUCE 7 this small value type
// builds the same juce::Font from a name or typeface, a height and a style.

#include <juce_graphics/juce_graphics.h>

#if JUCE_MAJOR_VERSION >= 8

namespace dalko
{
    using FontOptions = juce::FontOptions;

    inline juce::Font makeFont (const FontOptions& options) { return juce::Font (options); }
}

#else

namespace dalko
{
    /** Name or typeface, height and style flags of a font to be made. */
    class FontOptions
    {
    public:
        FontOptions() = default;

        FontOptions (const juce::String& typefaceName, float fontHeight, int styleFlags)
            : name (typefaceName), height (fontHeight), style (styleFlags) {}

        explicit FontOptions (juce::Typeface::Ptr face)
            : typeface (std::move (face)) {}

        FontOptions withName (const juce::String& x) const    { auto o = *this; o.name = x; o.typeface = nullptr; return o; }
        FontOptions withHeight (float x) const                { auto o = *this; o.height = x; return o; }
        FontOptions withStyle (int styleFlags) const          { auto o = *this; o.style = styleFlags; return o; }
        FontOptions withTypeface (juce::Typeface::Ptr x) const { auto o = *this; o.typeface = std::move (x); return o; }
        FontOptions withKerningFactor (float x) const         { auto o = *this; o.kerning = x; return o; }

        /** The font these options describe. */
        juce::Font toFont() const
        {
            juce::Font font = typeface != nullptr ? juce::Font (typeface)
                                                  : juce::Font (name, height, style);
            if (typeface != nullptr)
                font = font.withHeight (height);
            if (kerning != 0.0f)
                font = font.withExtraKerningFactor (kerning);
            return font;
        }

        const juce::String& getName() const noexcept        { return name; }
        float getHeight() const noexcept                    { return height; }
        int getStyleFlags() const noexcept                  { return style; }
        juce::Typeface::Ptr getTypeface() const noexcept    { return typeface; }
        float getKerningFactor() const noexcept             { return kerning; }

    private:
        juce::String name;
        juce::Typeface::Ptr typeface;
        float height = 14.0f;
        int style = juce::Font::plain;
        float kerning = 0.0f;
    };

    inline juce::Font makeFont (const FontOptions& options) { return options.toFont(); }
}

#endif
