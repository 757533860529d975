#include "ui/panel/PresetFiles.h"
#include "PluginProcessor.h"
#include "engine/LoopFiles.h"
#include "engine/SceneStringCodec.h"
#include "engine/XmlTextChecks.h"

#include <algorithm>

namespace
{
    const juce::Identifier sceneParamsId ("dalkoSceneParams");
    const juce::Identifier sceneSlicesId ("dalkoSceneSlices");
    const juce::Identifier patternsId ("dalkoPatterns");
    const juce::Identifier samplePathId ("dalkoSamplePath");

    /** Unicode's format characters (general category Cf): invisible marks
        that reorder, join or hide text, so that a name looks like another
        (after U+202E the file "evil<U+202E>gnp.xml.xml" shows as
        "evillmx.lmx.png"). */
    bool isFormatCharacter (juce::juce_wchar c)
    {
        struct Range { juce::juce_wchar first, last; };
        static constexpr Range ranges[] = {
            { 0x00ad, 0x00ad }, { 0x0600, 0x0605 }, { 0x061c, 0x061c }, { 0x06dd, 0x06dd },
            { 0x070f, 0x070f }, { 0x0890, 0x0891 }, { 0x08e2, 0x08e2 }, { 0x180e, 0x180e },
            { 0x200b, 0x200f }, { 0x202a, 0x202e }, { 0x2060, 0x2064 }, { 0x2066, 0x206f },
            { 0xfeff, 0xfeff }, { 0xfff9, 0xfffb }, { 0x110bd, 0x110bd }, { 0x110cd, 0x110cd },
            { 0x13430, 0x1343f }, { 0x1bca0, 0x1bca3 }, { 0x1d173, 0x1d17a }, { 0xe0001, 0xe0001 },
            { 0xe0020, 0xe007f },
        };

        for (const auto& r : ranges)
            if (c >= r.first && c <= r.last)
                return true;

        return false;
    }

    bool isForbiddenCharacter (juce::juce_wchar c)
    {
        return c < 32 || juce::String ("<>:\"/\\|?*").containsChar (c) || isFormatCharacter (c);
    }

    /** CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1..9 and LPT1..9 (also with
        the superscript digits 1 to 3) are devices on Windows, whatever
        extension follows them. */
    bool isWindowsDeviceName (const juce::String& name)
    {
        const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
        if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$")
            return true;

        const auto digit = stem[3];
        const bool deviceDigit = (digit >= '1' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3;
        return stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")) && deviceDigit;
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

    /** The counts bound depth (never above the elements), memory and time. */
    bool withinParserLimits (const char* text, size_t length)
    {
        using namespace PresetFiles;
        return XmlTextChecks::withinParserLimits (text, length, { maxElements, maxAttributes, maxEntities, maxElements });
    }
}

bool PresetFiles::isRegularFile (const juce::File& file)
{
    return LoopFiles::isRegularFile (file);
}

PresetFiles::NameProblem PresetFiles::problemOf (const juce::String& name)
{
    if (name.isEmpty())
        return NameProblem::blank;

    if (name.startsWithChar ('.') || isWindowsDeviceName (name))
        return NameProblem::notAllowed;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (isForbiddenCharacter (*p))
            return NameProblem::notAllowed;

    // XmlElement::writeTo writes a temporary file beside the preset first.
    const auto bytes = (int) (name + ".xml").getNumBytesAsUTF8();
    if (bytes + temporarySuffixBytes > maxFileNameBytes)
        return NameProblem::tooLong;

    return NameProblem::none;
}

juce::String PresetFiles::acceptedName (const juce::String& typedName)
{
    const auto name = typedName.trim();
    return problemOf (name) == NameProblem::none ? name : juce::String();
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

    // The folders this save makes, innermost first, to take away again
    // when nothing could be written into them.
    juce::Array<juce::File> made;
    for (auto f = folder; ! f.exists() && f.getParentDirectory() != f; f = f.getParentDirectory())
        made.add (f);

    const auto xml = tree.createXml();
    const bool written = folder.createDirectory().wasOk() && folder.isDirectory()
                      && xml != nullptr && xml->writeTo (file, {});

    if (! written)
        for (const auto& f : made)
            if (f.isDirectory())
                f.deleteFile();   // only while empty: it is a plain rmdir

    return written;
}

void PresetFiles::remove (const juce::File& folder, const juce::String& name)
{
    const auto file = fileFor (folder, name);
    if (file.existsAsFile())
        file.deleteFile();
}

juce::String PresetFiles::SaveResult::reason() const
{
    switch (status)
    {
        case Status::saved:      return {};
        case Status::notWritten: return "could not write " + name;
        case Status::refused:    break;
    }

    switch (problem)
    {
        case NameProblem::blank:   return "no name given";
        case NameProblem::tooLong: return "name too long";
        case NameProblem::notAllowed:
        case NameProblem::none:    break;
    }

    return "name not allowed";
}

PresetFiles::SaveResult PresetFiles::save (DalkoAudioProcessor& processor, const juce::File& folder, const juce::String& typedName)
{
    SaveResult result;
    result.name = typedName.trim();
    result.problem = problemOf (result.name);

    if (result.problem != NameProblem::none)
        return result;

    result.status = writeFile (folder, result.name, makePresetTree (processor)) ? SaveResult::Status::saved
                                                                                 : SaveResult::Status::notWritten;
    return result;
}
