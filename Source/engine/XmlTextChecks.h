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
}
