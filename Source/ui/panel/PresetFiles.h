#pragma once

#include <juce_data_structures/juce_data_structures.h>

class DalkoAudioProcessor;

/** The preset files on disk: which names may be saved, the folder's list,
    the guarded reader and the writer. A preset is one XML file,
    <presets folder>/<name>.xml, whose root is a copy of the parameter tree
    with the three scene strings and the loop's path as attributes.

    Preset files come from outside (copied from another machine, edited by
    hand), so the reader refuses anything beyond what a preset can need
    before JUCE's parser sees it: the parser recurses once per nesting level,
    and its entity and attribute handling grow faster than the text.

    Message thread (they touch the file system and the processor). */
namespace PresetFiles
{
    /** Reading limits. A preset of this plug-in holds 16 elements, a few
        dozen attributes and entities only for characters of its loop's path
        outside ASCII; its size grows with the slice count, about 240 KB per
        minute of loop at the densest transient slicing. Within them the
        slowest file to refuse or read takes a few hundred milliseconds. */
    constexpr juce::int64 maxFileBytes = 2 * 1024 * 1024;
    constexpr int maxElements = 64;       ///< every '<' that may open an element
    constexpr int maxAttributes = 4096;   ///< every '=' of the text
    constexpr int maxEntities = 256;      ///< every '&' of the text
    constexpr int maxSamplePathLength = 4096;

    /** The longest file name the systems we run on take, in bytes of UTF-8. */
    constexpr int maxFileNameBytes = 255;

    /** What JUCE's TemporaryFile adds to a name while the file is written:
        "_temp" and up to eight hex digits, before the extension. */
    constexpr int temporarySuffixBytes = 13;

    /** Why a typed name cannot be a preset's. */
    enum class NameProblem
    {
        none,
        blank,       ///< empty or white space only
        notAllowed,  ///< a character, a leading dot or a device name (see acceptedName)
        tooLong      ///< "<name>.xml" would not fit while it is written
    };

    /** The problem of a name already trimmed; none when it may be saved. */
    NameProblem problemOf (const juce::String& trimmedName);

    /** The name a typed name is saved under: trimmed of white space at both
        ends. Empty when it cannot be one file directly inside the presets
        folder on Linux, macOS and Windows alike: empty or blank, starting with
        a dot (so also "." and ".."), holding a path separator or a character
        one of those systems forbids in file names (< > : " / \ | ? * and the
        control characters), a Unicode format character (the invisible ones
        that reorder or hide text, such as U+202E), a name Windows reserves
        for a device (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1..COM9 and
        LPT1..LPT9 with the superscripts 1 to 3 too, alone or before a dot),
        or so long that "<name>.xml" plus the temporary suffix would exceed
        maxFileNameBytes. */
    juce::String acceptedName (const juce::String& typedName);

    /** True for a regular file (following links): not a folder, FIFO,
        socket or device, which could block a read or never end. */
    bool isRegularFile (const juce::File& file);

    /** folder/<name>.xml; an empty File when name holds a path separator, so
        a name can only ever reach a file directly inside the folder. */
    juce::File fileFor (const juce::File& folder, const juce::String& name);

    /** The names (file names without ".xml") of the folder's "*.xml" files,
        not searching sub-folders, sorted by character codes (upper case
        before lower case). A file called ".xml" gives an empty name, which
        keeps its place. A missing folder gives an empty list. */
    juce::StringArray listNames (const juce::File& folder);

    /** The document of a preset file, or null when it is not a regular file,
        exceeds the limits above, is not valid UTF-8 (a leading byte-order
        mark is skipped), holds a document type or CDATA, leaves a comment,
        processing instruction, closing tag or entity open at its end, is
        not XML, or its root's
        tag is not rootType (compared ignoring case). */
    std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file, const juce::String& rootType);

    /** dalkoSamplePath of a readable preset file; empty when the file is not
        one (see readDocument), has none, or holds a path no system could
        open from here: a relative one or one longer than maxSamplePathLength. */
    juce::String readSamplePath (const juce::File& file, const juce::String& rootType);

    /** The preset tree of the processor's present state: a copy of the
        parameter tree with dalkoSceneParams, dalkoSceneSlices, dalkoPatterns
        and dalkoSamplePath set, in that order. */
    juce::ValueTree makePresetTree (DalkoAudioProcessor& processor);

    /** Writes tree as XML (JUCE's default text format) to folder/<name>.xml,
        replacing a file of that name as a whole; creates the folder first.
        False when nothing could be written; folders it created for it are
        then removed again. */
    bool writeFile (const juce::File& folder, const juce::String& name, const juce::ValueTree& tree);

    /** DEL's work: deletes folder/<name>.xml when it is a file there. */
    void remove (const juce::File& folder, const juce::String& name);

    /** What a save did: the preset written under name, or why nothing was. */
    struct SaveResult
    {
        enum class Status { saved, refused, notWritten };

        Status status = Status::refused;
        juce::String name;        ///< the trimmed name, saved or tried
        NameProblem problem = NameProblem::none;   ///< for refused

        bool wasSaved() const noexcept { return status == Status::saved; }

        /** The reason as the panel's message line gives it; empty when saved. */
        juce::String reason() const;
    };

    /** The save dialog's work: writes the processor's preset under the
        accepted name of typedName. Nothing is written, and no folder is left
        behind, when the name is refused or the file could not be written. */
    SaveResult save (DalkoAudioProcessor& processor, const juce::File& folder, const juce::String& typedName);
}
