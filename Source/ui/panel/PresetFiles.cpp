#include "ui/panel/PresetFiles.h"
#include "PluginProcessor.h"
#include "engine/SceneStringCodec.h"
#include "engine/XmlTextChecks.h"

#include <algorithm>
#include <string_view>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
    const juce::Identifier sceneParamsId ("dalkoSceneParams");
    const juce::Identifier sceneSlicesId ("dalkoSceneSlices");
    const juce::Identifier patternsId ("dalkoPatterns");
    const juce::Identifier samplePathId ("dalkoSamplePath");

    bool isForbiddenCharacter (juce::juce_wchar c)
    {
        return c < 32 || juce::String ("<>:\"/\\|?*").containsChar (c);
    }

    /** CON, PRN, AUX, NUL, COM1..9 and LPT1..9 are devices on Windows,
        whatever extension follows them. */
    bool isWindowsDeviceName (const juce::String& name)
    {
        const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
        if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
            return true;

        return stem.length() == 4
            && (stem.startsWith ("COM") || stem.startsWith ("LPT"))
            && stem[3] >= '1' && stem[3] <= '9';
    }

    /** At most maxFileBytes + 1 bytes, so a file that grows, or one whose size
        the system reports as 0 (/proc), is still read in bounds. */
    bool readBounded (const juce::File& file, juce::MemoryBlock& bytes)
    {
        // A FIFO or a device named like a preset would block or never end.
        if (! PresetFiles::isRegularFile (file) || file.getSize() > PresetFiles::maxFileBytes)
            return false;

        juce::FileInputStream in (file);
        if (! in.openedOk())
            return false;

        in.readIntoMemoryBlock (bytes, (size_t) PresetFiles::maxFileBytes + 1);
        return (juce::int64) bytes.getSize() <= PresetFiles::maxFileBytes;
    }

    /** JUCE's parser recurses once per nesting level, interns every
        attribute name, copies a whole attribute value for each entity in it,
        and searches to the end of the text, once per level, for the end of a
        comment, processing instruction, closing tag or entity that has none.

        Each element it makes starts at a '<' not followed by '/', '?' or '!',
        each attribute needs an '=' and each entity an '&', all in the text
        itself once no document type can define entities: counting them
        bounds depth, memory and time. Requiring a terminator after the last
        opener of each kind makes every such search stop early. */
    bool withinParserLimits (const char* text, size_t length)
    {
        const std::string_view view (text, length);
        int elements = 0, attributes = 0, entities = 0;

        for (size_t i = 0; i < length; ++i)
        {
            const char c = text[i];

            if (c == '<')
            {
                const char next = i + 1 < length ? text[i + 1] : 0;

                if (next == '!')
                {
                    // Only comments: a document type may define entities
                    // (and name other files), and a preset has no CDATA.
                    if (view.compare (i, 4, "<!--") != 0)
                        return false;
                }
                else if (next != '/' && next != '?' && ++elements > PresetFiles::maxElements)
                {
                    return false;
                }
            }
            else if (c == '=' && ++attributes > PresetFiles::maxAttributes)
            {
                return false;
            }
            else if (c == '&' && ++entities > PresetFiles::maxEntities)
            {
                return false;
            }
        }

        const auto endsAfterLast = [&view] (std::string_view opener, std::string_view terminator)
        {
            const auto lastOpener = view.rfind (opener);
            return lastOpener == std::string_view::npos
                || view.find (terminator, lastOpener + opener.size()) != std::string_view::npos;
        };

        return endsAfterLast ("<!--", "-->") && endsAfterLast ("<?", "?>")
            && endsAfterLast ("</", ">") && endsAfterLast ("&", ";");
    }
}

bool PresetFiles::isRegularFile (const juce::File& file)
{
   #if JUCE_WINDOWS
    return file.existsAsFile();
   #else
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #endif
}

juce::String PresetFiles::acceptedName (const juce::String& typedName)
{
    const auto name = typedName.trim();

    if (name.isEmpty() || name.startsWithChar ('.') || isWindowsDeviceName (name))
        return {};

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (isForbiddenCharacter (*p))
            return {};

    return name;
}

juce::File PresetFiles::fileFor (const juce::File& folder, const juce::String& name)
{
    if (name.containsChar ('/') || name.containsChar (juce::File::getSeparatorChar()))
        return {};

    return folder.getChildFile (name + ".xml");
}

juce::StringArray PresetFiles::listNames (const juce::File& folder)
{
    juce::StringArray names;
    // The name is what fileFor turns back into the same file: ".xml" gives
    // an empty name (JUCE would call it a hidden file without extension).
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.xml"))
        names.add (file.getFileName().dropLastCharacters (4));

    // By character codes, not JUCE's natural or case-blind orders.
    std::sort (names.begin(), names.end(),
               [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
    return names;
}

std::unique_ptr<juce::XmlElement> PresetFiles::readDocument (const juce::File& file, const juce::String& rootType)
{
    juce::MemoryBlock bytes;
    if (! readBounded (file, bytes))
        return {};

    auto* text = static_cast<const char*> (bytes.getData());
    auto length = bytes.getSize();
    if (length >= 3 && (juce::uint8) text[0] == 0xef && (juce::uint8) text[1] == 0xbb && (juce::uint8) text[2] == 0xbf)
    {
        text += 3;
        length -= 3;
    }

    // A juce::String must hold valid UTF-8: JUCE reads past the end of broken sequences.
    if (length == 0 || ! juce::CharPointer_UTF8::isValidString (text, (int) length)
        || ! withinParserLimits (text, length) || XmlTextChecks::hasInstructionInsideRoot (text, length))
        return {};

    // Parsed from text, the document has no way to read other files.
    auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (text, (int) length));
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootType))
        return {};

    SceneStringCodec::boundExponents (*xml);
    return xml;
}

juce::String PresetFiles::readSamplePath (const juce::File& file, const juce::String& rootType)
{
    const auto xml = readDocument (file, rootType);
    if (xml == nullptr)
        return {};

    const auto path = xml->getStringAttribute (samplePathId);
    if (path.length() > maxSamplePathLength || (path.isNotEmpty() && ! juce::File::isAbsolutePath (path)))
        return {};

    return path;
}

juce::ValueTree PresetFiles::makePresetTree (DalkoAudioProcessor& processor)
{
    auto tree = processor.apvts.copyState();
    tree.setProperty (sceneParamsId, processor.encodeSceneParams(), nullptr);
    tree.setProperty (sceneSlicesId, processor.encodeSceneSlices(), nullptr);
    tree.setProperty (patternsId, processor.encodePatterns(), nullptr);
    tree.setProperty (samplePathId, processor.sampleFilePath, nullptr);
    return tree;
}

bool PresetFiles::writeFile (const juce::File& folder, const juce::String& name, const juce::ValueTree& tree)
{
    const auto file = fileFor (folder, name);
    if (file == juce::File())
        return false;

    folder.createDirectory();

    const auto xml = tree.createXml();
    return xml != nullptr && xml->writeTo (file, {});
}

void PresetFiles::remove (const juce::File& folder, const juce::String& name)
{
    const auto file = fileFor (folder, name);
    if (file.existsAsFile())
        file.deleteFile();
}

juce::String PresetFiles::save (DalkoAudioProcessor& processor, const juce::File& folder, const juce::String& typedName)
{
    const auto name = acceptedName (typedName);
    if (name.isNotEmpty())
        writeFile (folder, name, makePresetTree (processor));
    return name;
}
