/*
 * Screens raw XML text in single forward scans, without building a tree or allocating memory. One
 * check looks only at the character after each '<' to find instructions once an element has been
 * seen. The other counts markup characters over the whole text while a small state machine follows
 * tags, quotes and comments to measure depth, then searches backwards for unterminated constructs.
 * The two share no state and can be called in either order.
 */
#include "engine/XmlTextChecks.h"

#include <string_view>

bool XmlTextChecks::hasInstructionInsideRoot (const char* text, std::size_t length) noexcept
{
    bool insideRoot = false;

    // Writing the bound as i + 1 keeps text[i + 1] readable and, unlike length - 1, cannot wrap
    // round when the length is 0.
    for (std::size_t i = 0; i + 1 < length; ++i)
    {
        if (text[i] != '<')
            continue;

        const char next = text[i + 1];
        if (next == '?')
        {
            if (insideRoot)
                return true;
        }
        else if (next != '!')
        {
            // A closing tag sets this too, and nothing resets it, so an instruction after the root
            // has closed is also reported.
            insideRoot = true;
        }
    }

    return false;
}

bool XmlTextChecks::withinParserLimits (const char* text, std::size_t length, const Limits& limits) noexcept
{
    const std::string_view view (text, length);
    int elements = 0, attributes = 0, entities = 0, depth = 0;

    // Where the depth count stands: in content, inside a tag, inside one of
    // its quoted values, or in a comment or instruction, which holds no tags.
    enum class Place { content, tag, quoted, skipped } place = Place::content;
    char quote = 0;
    std::string_view skipUntil;

    for (std::size_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        const char next = i + 1 < length ? text[i + 1] : 0;

        // These counts ignore the current place: a '<', '=' or '&' within a comment or quoted
        // value counts as well. Reaching a limit exactly still passes.
        if (c == '<')
        {
            if (next == '!')
            {
                if (view.compare (i, 4, "<!--") != 0)
                    return false;
            }
            else if (next != '/' && next != '?' && ++elements > limits.maxElements)
            {
                return false;
            }
        }
        else if (c == '=' && ++attributes > limits.maxAttributes)
        {
            return false;
        }
        else if (c == '&' && ++entities > limits.maxEntities)
        {
            return false;
        }

        switch (place)
        {
            case Place::content:
                if (c != '<')
                    break;
                if (next == '!' || next == '?')
                {
                    place = Place::skipped;
                    skipUntil = next == '!' ? "-->" : "?>";
                }
                else if (next == '/')
                {
                    // Stopping at 0 keeps surplus closing tags from buying extra depth later. In
                    // "<a><b/></a>" the depth runs 1, 2, 1, 0.
                    depth = depth > 0 ? depth - 1 : 0;
                    place = Place::tag;
                }
                else
                {
                    if (++depth > limits.maxDepth)
                        return false;
                    place = Place::tag;
                }
                break;

            case Place::tag:
                if (c == '"' || c == '\'')
                {
                    quote = c;
                    place = Place::quoted;
                }
                else if (c == '>')
                {
                    // "/>" closes the element it opened.
                    if (i > 0 && text[i - 1] == '/' && depth > 0)
                        --depth;
                    place = Place::content;
                }
                break;

            case Place::quoted:
                // Only the quote character that opened the value ends it, so a '>' or the other
                // quote inside leaves the tag open.
                if (c == quote)
                    place = Place::tag;
                break;

            case Place::skipped:
                if (view.compare (i, skipUntil.size(), skipUntil) == 0)
                {
                    // Lands on the terminator's last character; the loop's own increment then
                    // moves past it.
                    i += skipUntil.size() - 1;
                    place = Place::content;
                }
                break;
        }
    }

    // Checking the last opener covers the earlier ones, since their searches reach the same
    // terminator at the latest. With no opener there is nothing to end.
    const auto endsAfterLast = [&view] (std::string_view opener, std::string_view terminator)
    {
        const auto lastOpener = view.rfind (opener);
        return lastOpener == std::string_view::npos
            || view.find (terminator, lastOpener + opener.size()) != std::string_view::npos;
    };

    return endsAfterLast ("<!--", "-->") && endsAfterLast ("<?", "?>")
        && endsAfterLast ("</", ">") && endsAfterLast ("&", ";");
}
