#include "engine/XmlTextChecks.h"

bool XmlTextChecks::hasInstructionInsideRoot (const char* text, std::size_t length) noexcept
{
    bool insideRoot = false;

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
            insideRoot = true;
        }
    }

    return false;
}
