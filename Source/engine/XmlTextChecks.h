#pragma once

#include <cstddef>

/** Checks on XML text from outside (saved states, presets) made before
    JUCE's parser sees it. */
namespace XmlTextChecks
{
    /** True when a processing instruction ("<?…?>") stands after the root
        element has opened. JUCE 7's parser reads text inside an element by
        stepping back over the white space, comments and processing
        instructions it skipped before that text, then stops again at the
        "<?", and so loops forever on such a document. The XML declaration and
        other instructions before the root are harmless; neither a saved state
        nor a preset ever holds one inside it. */
    bool hasInstructionInsideRoot (const char* text, std::size_t length) noexcept;

    /** The most a document may hold for its kind (state or preset). */
    struct Limits
    {
        int maxElements;     ///< every '<' that may open an element
        int maxAttributes;   ///< every '=' of the text
        int maxEntities;     ///< every '&' of the text
        int maxDepth;        ///< elements open inside one another
    };

    /** JUCE's parser recurses once per nesting level, interns every
        attribute name, copies a whole attribute value for each entity in it,
        and searches to the end of the text, once per level, for the end of a
        comment, processing instruction, closing tag or entity that has none.

        True when the text stays within the limits and cannot make the parser
        work harder than its length: each element it makes starts at a '<' not
        followed by '/', '?' or '!', each attribute needs an '=' and each
        entity an '&', all in the text itself since a document type (which
        could define entities, or name other files) is refused, as is CDATA;
        only comments may start with "<!". The depth is counted over the tags
        as the parser reads them (quoted values skipped). A terminator must
        follow the last opener of each kind, so every such search stops early. */
    bool withinParserLimits (const char* text, std::size_t length, const Limits& limits) noexcept;

    /** A saved state of this plug-in: one root with a child per parameter
        (16 elements, 2 deep), about 40 attributes, and an entity for each
        character of its loop's path outside ASCII and each quote or
        ampersand in it. Its size grows with the slices and steps of the
        twelve patterns, about 0.25 MB per minute of loop at the densest
        transient slicing, so 7 MB for the longest loop. The limits leave
        room many times over, and bound the parse to a fraction of a second. */
    constexpr std::size_t maxStateTextBytes = 32u << 20;
    constexpr Limits stateLimits { 1024, 4096, 8192, 8 };
}
