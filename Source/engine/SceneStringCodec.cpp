#include "engine/SceneStringCodec.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

juce::String SceneStringCodec::formatFloat (float value)
{
    // to_chars ignores the C locale, unlike printf's %g.
    char buffer[32];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), (double) value,
                                       std::chars_format::general, 6);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

juce::String SceneStringCodec::joinInts (const juce::Array<int>& values)
{
    juce::String text;
    text.preallocateBytes ((size_t) values.size() * 8);
    for (int i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            text << ',';
        text << values.getUnchecked (i);
    }
    return text;
}

juce::StringArray SceneStringCodec::split (const juce::String& text, const char* separator)
{
    juce::StringArray tokens;
    tokens.addTokens (text, separator, "");
    return tokens;
}

int SceneStringCodec::readInt (const juce::String& field)
{
    return std::atoi (field.toRawUTF8());
}

float SceneStringCodec::readFloat (const juce::String& field)
{
    const auto value = field.getDoubleValue();
    // JUCE reads the literal "nan" as NaN, which no setting can hold.
    return std::isnan (value) ? 0.0f : (float) value;
}
