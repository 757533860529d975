#include "engine/SceneStringCodec.h"

#include <algorithm>
#include <charconv>
#include <cstring>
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

void SceneStringCodec::appendInts (std::string& text, const juce::Array<int>& values)
{
    // Every int fits in 11 characters and a comma; the text grows once.
    text.reserve (text.size() + (size_t) values.size() * 12);
    char digits[16];
    for (int i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            text += ',';
        const auto result = std::to_chars (digits, digits + sizeof (digits), values.getUnchecked (i));
        text.append (digits, (size_t) (result.ptr - digits));
    }
}

juce::String SceneStringCodec::joinInts (const juce::Array<int>& values)
{
    std::string text;
    appendInts (text, values);
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

juce::StringArray SceneStringCodec::split (const juce::String& text, const char* separator)
{
    juce::StringArray tokens;
    tokens.addTokens (text, separator, "");
    return tokens;
}

std::vector<SceneStringCodec::Range> SceneStringCodec::firstGroups (const juce::String& text, char separator, int most)
{
    std::vector<Range> groups;
    const char* p = text.toRawUTF8();
    const char* const end = p + std::strlen (p);
    if (p == end)
        return groups;

    while ((int) groups.size() < most)
    {
        const char* groupEnd = std::find (p, end, separator);
        groups.push_back ({ p, groupEnd });
        if (groupEnd == end)
            break;
        p = groupEnd + 1;
    }
    return groups;
}

int SceneStringCodec::readInts (Range range, int most, juce::Array<int>& values)
{
    if (range.begin == range.end)
        return 0;

    int count = 0;
    for (const char* p = range.begin;; ++count)
    {
        // atoi stops at the separator that ends the field, as on the field alone.
        if (count < most)
            values.add (std::atoi (p));

        p = std::find (p, range.end, ',');
        if (p == range.end)
            return count + 1;
        ++p;
    }
}

int SceneStringCodec::readInt (const juce::String& field)
{
    return std::atoi (field.toRawUTF8());
}

float SceneStringCodec::readFloat (const juce::String& field)
{
    const auto value = boundExponents (field).getDoubleValue();
    // JUCE reads the literal "nan" as NaN, which no setting can hold.
    return std::isnan (value) ? 0.0f : (float) value;
}

juce::String SceneStringCodec::boundExponents (const juce::String& text)
{
    constexpr int maxDigits = 9; // 999999999 * 10 still fits an int

    juce::String result;
    auto copiedUpTo = text.getCharPointer();
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        const auto c = *p;
        ++p;
        if (c != 'e' && c != 'E')
            continue;

        auto digits = p;
        if (*digits == '+' || *digits == '-')
            ++digits;

        // The reader skips leading zeros of an exponent.
        auto significant = digits;
        while (*significant == '0')
            ++significant;

        auto end = significant;
        int count = 0;
        while (end.isDigit())
        {
            ++end;
            ++count;
        }

        if (count > maxDigits)
        {
            result += juce::String (copiedUpTo, digits);
            result += "999999999";
            copiedUpTo = end;
        }

        p = end;
    }

    if (copiedUpTo == text.getCharPointer())
        return text;

    result += juce::String (copiedUpTo);
    return result;
}

void SceneStringCodec::boundExponents (juce::XmlElement& root)
{
    // Only the attributes read as numbers: paths and names must stay as written.
    const auto bound = [] (juce::XmlElement& element, const juce::Identifier& name)
    {
        if (! element.hasAttribute (name.toString()))
            return;

        const auto value = element.getStringAttribute (name);
        auto bounded = boundExponents (value);
        if (bounded != value)
            element.setAttribute (name, bounded);
    };

    // The parameter tree takes a parameter's value from any child carrying
    // its id, whatever the child's tag.
    bound (root, "uiScale");
    for (auto* child : root.getChildIterator())
        bound (*child, "value");
}
