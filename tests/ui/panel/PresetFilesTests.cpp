// Preset files on disk: the name rule, the list, the written format and the
// guarded reader.
#include "ui/panel/PresetTestSupport.h"

#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

using namespace dalko::test;

namespace
{
    // Adds nothing to its base. GoogleTest names a TEST_F suite after its class, so the tests
    // below are reported as PresetStore, and each gets a fresh fixture object.
    struct PresetStore : PresetFixture {};

    // Wraps the arguments in the XML header and the Parameters root, exactly as given: nothing is
    // escaped. Callers write entities such as &amp; themselves, and can pass broken markup on
    // purpose.
    juce::String presetText (const juce::String& rootAttributes, const juce::String& children = {})
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Parameters " + rootAttributes + ">" + children
             + "</Parameters>\r\n";
    }

    juce::String repeated (const juce::String& piece, int times)
    {
        return juce::String::repeatedString (piece, times);
    }
}

// The table shows the order of the checks: blanks at the ends go first, so "  .hidden" still
// counts as starting with a dot and "Aux " as a device name. Device names are matched without
// regard to case and by the part before the dot ("nul.backup"), but only as whole words:
// "Auxiliary", "COM10" and "CONIN" pass.
TEST (PresetName, TypedNamesAreTrimmedOrRefused)
{
    // An empty accepted name stands for a refusal; there is no separate flag.
    struct Case { const char* typed; const char* accepted; };
    // Some literals are split in two after a hex escape. An escape takes in every hex digit that
    // follows, so in an undivided "\x8b" "b" the letter b would become part of the number.
    const Case cases[] = {
        { "Kit A", "Kit A" },
        { "  Kit A \t ", "Kit A" },
        { "a.b", "a.b" },
        { "ends with a dot.", "ends with a dot." },
        { "Auxiliary", "Auxiliary" },
        { "CONSOLE", "CONSOLE" },
        { "COM10", "COM10" },
        { "", "" },
        { "   ", "" },
        { "\t\r\n", "" },
        { ".", "" },
        { "..", "" },
        { ".hidden", "" },
        { "  .hidden", "" },
        { "../x", "" },
        { "..\\x", "" },
        { "a/b", "" },
        { "a\\b", "" },
        { "/abs", "" },
        { "a:b", "" },
        { "a*b", "" },
        { "a?b", "" },
        { "a\"b", "" },
        { "a<b", "" },
        { "a>b", "" },
        { "a|b", "" },
        { "tab\tinside", "" },
        { "CON", "" },
        { "con", "" },
        { "nul.backup", "" },
        { "Aux ", "" },
        { "LPT1", "" },
        { "com9", "" },
        { "CONIN$", "" },
        { "conout$.log", "" },
        { "CONIN", "CONIN" },
        { "COM\xc2\xb9", "" },                 // superscript one
        { "LPT\xc2\xb2", "" },                 // superscript two
        { "lpt\xc2\xb3.bak", "" },             // superscript three
        { "COM\xe2\x81\xb4", "COM\xe2\x81\xb4" },   // superscript four names no device
        // Format characters, which reorder, join or hide text.
        { "evil\xe2\x80\xae" "gnp.xml", "" }, // right-to-left override
        { "a\xe2\x80\x8b" "b", "" },          // zero width space
        { "a\xe2\x80\x8f" "b", "" },          // right-to-left mark
        { "a\xe2\x81\xa6" "b", "" },          // left-to-right isolate
        { "a\xe2\x81\xa9" "b", "" },          // pop directional isolate
        { "\xef\xbb\xbf" "Kit", "" },         // byte order mark
        { "soft\xc2\xad" "hyphen", "" },
        { "tag\xf3\xa0\x81\x81", "" },       // a tag character
        { "no\xc2\xa0" "break", "no\xc2\xa0" "break" },   // a space, visible as one
    };

    // Both sides go through fromUTF8 because the plain juce::String constructor expects ASCII, and
    // the table holds raw UTF-8 bytes.
    for (const auto& c : cases)
        EXPECT_EQ (PresetFiles::acceptedName (juce::String::fromUTF8 (c.typed)), juce::String::fromUTF8 (c.accepted))
            << "typed: \"" << c.typed << "\"";

    // Letters beyond ASCII, here a u umlaut and three katakana, come back unchanged. The literal
    // is split before "ckenkit" because c is a hex digit too.
    const auto unicode = juce::String::fromUTF8 ("Br\xc3\xbc" "ckenkit \xe3\x83\x89\xe3\x83\xa9\xe3\x83\xa0");
    EXPECT_EQ (PresetFiles::acceptedName (unicode), unicode);
    // The edges of the control characters: 0x7f (delete) is let through, while 0x1f, the last code
    // before the space, is refused on the next line.
    EXPECT_EQ (PresetFiles::acceptedName (juce::String::charToString (0x7f) + "x"), juce::String::charToString (0x7f) + "x");
    EXPECT_EQ (PresetFiles::acceptedName ("a" + juce::String::charToString (0x1f) + "b"), "");
}

// "<name>.xml" must still fit in 255 bytes while JUCE writes it as
// "<name>_temp<8 hex digits>.xml": 238 bytes of name at most.
TEST (PresetName, NamesAreRefusedWhoseFileCouldNotBeWritten)
{
    using Problem = PresetFiles::NameProblem;
    const auto ascii = [] (int n) { return juce::String::repeatedString ("k", n); };
    // The limit counts UTF-8 bytes, not characters. The temporary name adds 5 bytes for "_temp", 8
    // hex digits and 4 for ".xml", so 255 - 17 = 238 remain. 119 of these letters take exactly 238
    // bytes and pass; 120 take 240 and do not.
    const auto twoByte = [] (int n) { return juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xbc"), n); };

    struct Case { const char* what; juce::String name; Problem problem; };
    const Case cases[] = {
        { "238 ASCII",            ascii (238),   Problem::none },
        { "239 ASCII",            ascii (239),   Problem::tooLong },
        { "300 ASCII",            ascii (300),   Problem::tooLong },
        { "119 two-byte letters", twoByte (119), Problem::none },
        { "120 two-byte letters", twoByte (120), Problem::tooLong },
        { "blank",                "",            Problem::blank },
        { "a separator",          "a/b",         Problem::notAllowed },
    };

    // Asks both functions about each name, since they must agree: acceptedName gives the name back
    // unchanged exactly where problemOf finds nothing, and an empty string for each kind of
    // problem.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (PresetFiles::problemOf (c.name), c.problem);
        EXPECT_EQ (PresetFiles::acceptedName (c.name), c.problem == Problem::none ? c.name : juce::String());
    }
}

// Takes the limit to the real file system: both names are 238 bytes long, so a limit set too high,
// or a longer temporary suffix, would make the write itself fail here.
TEST_F (PresetStore, TheLongestAcceptedNamesAreWritten)
{
    for (const auto& name : { juce::String::repeatedString ("k", 238),
                              juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xbc"), 119) })
    {
        const auto result = PresetFiles::save (p, presetsDir, name);
        EXPECT_TRUE (result.wasSaved());
        EXPECT_TRUE (presetFile (name).existsAsFile());
        // A temporary file left over from writing would also end in .xml and so turn up in the
        // list as a preset with "_temp" in its name.
        EXPECT_EQ (joined (PresetFiles::listNames (presetsDir)).find ("_temp"), std::string::npos);
    }
}

// A save that cannot write says so and leaves nothing behind: neither a
// file nor a folder it made on the way. Built to hold for root as well.
TEST_F (PresetStore, AFailedWriteIsReportedAndLeavesNothing)
{
    using Status = PresetFiles::SaveResult::Status;
    TempFolder scratch;
    // A plain file where a folder is needed stops every user, root included. Taking away
    // permissions would not stop root.
    const auto blocker = scratch.file ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a plain file"));
    // A folder already sits at the path the preset Kit would be written to. The file created
    // inside it matters: an empty folder could simply be deleted to make room for the preset, one
    // with content cannot. The create() call makes the missing parent folders as well.
    const auto kitFolder = scratch.file ("full").getChildFile ("Kit.xml");
    ASSERT_TRUE (kitFolder.getChildFile ("keep").create());

    struct Case { const char* what; juce::File folder; juce::String typed; Status status; juce::String reason; };
    // The refused names are paired with folders that do not exist yet, so a save that made its
    // folder before checking the name would be caught. The name that is too long has 239 bytes,
    // one over the limit.
    const Case cases[] = {
        { "the folder is a plain file",      blocker,                                       "Kit", Status::notWritten, "could not write Kit" },
        { "under a plain file",              blocker.getChildFile ("a").getChildFile ("b"), "Kit", Status::notWritten, "could not write Kit" },
        { "its file is a folder",            kitFolder.getParentDirectory(),                "Kit", Status::notWritten, "could not write Kit" },
        { "a name too long, folder missing", scratch.file ("new").getChildFile ("deeper"),  juce::String::repeatedString ("k", 239),
                                                                                            Status::refused,    "name too long" },
        { "a refused name",                  scratch.file ("new"),                          "../x", Status::refused, "name not allowed" },
        { "a blank name",                    scratch.file ("new"),                          " ",    Status::refused, "no name given" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Listed anew for each case, so anything left behind is reported under the case that left
        // it.
        const auto before = joined (filesBelow (scratch.folder));
        const auto result = PresetFiles::save (p, c.folder, c.typed);

        EXPECT_FALSE (result.wasSaved());
        EXPECT_EQ (result.status, c.status);
        EXPECT_EQ (result.reason(), c.reason);
        EXPECT_EQ (joined (filesBelow (scratch.folder)), before);
        // Checked after every case, not only those that use this folder; the "deeper" case would
        // have to create it as a parent.
        EXPECT_FALSE (scratch.file ("new").exists()) << "no folder made";
    }

    // A save aimed at this path as a folder must not have replaced the file that was there.
    EXPECT_EQ (blocker.loadFileAsString(), "a plain file");

    // Another user cannot write into a read-only folder (root can).
    if (geteuid() != 0)
    {
        const auto locked = scratch.file ("locked");
        ASSERT_TRUE (locked.createDirectory());
        ASSERT_TRUE (locked.setReadOnly (true));
        const auto result = PresetFiles::save (p, locked, "Kit");
        // Write permission is given back before anything is checked. On POSIX, removing an entry
        // needs write permission on its folder, so a file left in a locked one could not be
        // cleaned up.
        locked.setReadOnly (false);
        EXPECT_EQ (result.status, Status::notWritten);
        EXPECT_EQ (locked.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F (PresetStore, RefusedNamesSaveNothingAnywhere)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Lists everything below the home folder, not just presetsDir, so that a name such as
    // "../../x" that climbed out would show up wherever under home it landed.
    const auto before = filesBelow (home);

    for (const auto* typed : { "../x", "../../x", "a/b", ".hidden", "", "   ", ".", "..", "a:b", "CON" })
    {
        const auto result = PresetFiles::save (p, presetsDir, typed);
        EXPECT_FALSE (result.wasSaved()) << typed;
        EXPECT_EQ (result.status, PresetFiles::SaveResult::Status::refused) << typed;
    }

    EXPECT_EQ (joined (filesBelow (home)), joined (before));
    EXPECT_FALSE (presetsDir.exists()) << "a refused name must not even create the folder";
}

// fileFor is laxer than acceptedName: it only makes sure that the resulting path lies directly in
// the folder, and answers with an empty File if it does not.
TEST_F (PresetStore, FileFor_StaysInsideTheFolder)
{
    EXPECT_EQ (PresetFiles::fileFor (presetsDir, "Kit"), presetsDir.getChildFile ("Kit.xml"));
    // The extension is added before the path is resolved, so ".." turns into the ordinary file
    // name "...xml" and no longer means the parent folder.
    EXPECT_EQ (PresetFiles::fileFor (presetsDir, ".."), presetsDir.getChildFile ("...xml"));
    EXPECT_EQ (PresetFiles::fileFor (presetsDir, "../x"), juce::File());
    // This path would stay below presetsDir, but in a subfolder, and is turned down as well.
    EXPECT_EQ (PresetFiles::fileFor (presetsDir, "a/b"), juce::File());
}

TEST_F (PresetStore, ListIsByCharacterCodesFilesOnly)
{
    EXPECT_TRUE (PresetFiles::listNames (presetsDir).isEmpty()) << "a missing folder lists nothing";

    for (const auto* name : { "alpha", "Zed", "beta", "Beta", "_under", "1 first", "a" })
        writeText (name, "x");
    writeText ("", "x"); // ".xml": an empty name
    // Three entries the list must pass over: a file with another extension, a folder whose name
    // ends in .xml, and a preset one level down, as subfolders are not searched.
    ASSERT_TRUE (presetsDir.getChildFile ("notes.txt").replaceWithText ("x"));
    ASSERT_TRUE (presetsDir.getChildFile ("folder.xml").createDirectory());
    ASSERT_TRUE (presetsDir.getChildFile ("sub").getChildFile ("deep.xml").create());

    // Plain code order puts digits first, then capitals, the underscore (0x5f) and small letters
    // (from 0x61). "Zed" therefore comes before "_under" and "Beta" well before "beta"; a sort
    // that ignored case would put those two side by side.
    const juce::StringArray expected { "", "1 first", "Beta", "Zed", "_under", "a", "alpha", "beta" };
    EXPECT_EQ (joined (PresetFiles::listNames (presetsDir)), joined (expected));
}

TEST_F (PresetStore, SavedFileHasThePresetFormat)
{
    const auto loop = makeLoop ("break.wav");
    ASSERT_EQ (p.loadFile (loop, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    // A property of the state tree that is not a parameter. It shows below that such properties
    // are saved too, and come before the preset's own attributes.
    p.apvts.state.setProperty ("uiScale", 1.25, nullptr);

    const auto saved = PresetFiles::save (p, presetsDir, " Kit ");
    ASSERT_TRUE (saved.wasSaved());
    ASSERT_EQ (saved.name, "Kit");
    EXPECT_EQ (saved.reason(), "");
    const auto file = presetFile ("Kit");
    ASSERT_TRUE (file.existsAsFile());

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text.substring (0, 60);
    // Once each CR LF pair is taken out, any LF still there had no CR before it.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    EXPECT_FALSE (text.containsIgnoreCase ("DOCTYPE"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");

    // The tree's own properties first, then the four of the preset in order.
    juce::StringArray attributes;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        attributes.add (xml->getAttributeName (i));
    EXPECT_EQ (joined (attributes), "[uiScale|dalkoSceneParams|dalkoSceneSlices|dalkoPatterns|dalkoSamplePath]");

    // The encoders are run again here and compared with the file. This works only while nothing
    // changes the processor between the save and these lines.
    EXPECT_EQ (xml->getStringAttribute ("dalkoSceneParams"), p.encodeSceneParams());
    EXPECT_EQ (xml->getStringAttribute ("dalkoSceneSlices"), p.encodeSceneSlices());
    EXPECT_EQ (xml->getStringAttribute ("dalkoPatterns"), p.encodePatterns());
    EXPECT_EQ (xml->getStringAttribute ("dalkoSamplePath"), loop.getFullPathName());

    int params = 0;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_TRUE (child->hasAttribute ("id") && child->hasAttribute ("value"));
        ++params;
    }
    // Counts one child per parameter, so this number has to change whenever a parameter is added
    // or removed.
    EXPECT_EQ (params, 15);

    // Plain values, not normalised.
    setPlain ("gain", -6.0f);
    // Saves over the Kit.xml written above, so replacing an existing preset is covered too. The
    // value -6 settles the format, as a normalised value lies between 0 and 1.
    ASSERT_TRUE (PresetFiles::save (p, presetsDir, "Kit").wasSaved());
    const auto again = juce::parseXML (file);
    ASSERT_NE (again, nullptr);
    EXPECT_FLOAT_EQ ((float) again->getChildByAttribute ("id", "gain")->getDoubleAttribute ("value"), -6.0f);
}

TEST_F (PresetStore, SamplePathIsReadOnlyFromPresetsThatNameAnAbsoluteOne)
{
    // The expected root tag is taken from the live state tree, not written out here.
    const auto root = p.apvts.state.getType().toString();
    struct Case { juce::String text; juce::String path; };
    // An empty path means that none was found or that it was not accepted. "C:\loops\a.wav" does
    // not start with a slash and so is not absolute here. The slash plus maxSamplePathLength
    // letters is one character over the limit. The lower-case "parameters" root is accepted, so
    // tag names are compared without regard to case.
    const Case cases[] = {
        { presetText ("dalkoSamplePath=\"/loops/a.wav\""), "/loops/a.wav" },
        { presetText ("dalkoSamplePath=\"/loops/A &amp; B.wav\""), "/loops/A & B.wav" },
        { presetText ("dalkoSamplePath=\"\""), "" },
        { presetText ("gain=\"1\""), "" },
        { presetText ("dalkoSamplePath=\"relative/a.wav\""), "" },
        { presetText ("dalkoSamplePath=\"C:\\loops\\a.wav\""), "" },
        { presetText ("dalkoSamplePath=\"/" + juce::String::repeatedString ("d", PresetFiles::maxSamplePathLength) + "\""), "" },
        { "<?xml version=\"1.0\"?><parameters dalkoSamplePath=\"/loops/case.wav\"/>", "/loops/case.wav" },
        { "<?xml version=\"1.0\"?><Other dalkoSamplePath=\"/loops/a.wav\"/>", "" },
        { "not xml", "" },
    };

    for (const auto& c : cases)
    {
        writeText ("p", c.text);
        EXPECT_EQ (PresetFiles::readSamplePath (presetFile ("p"), root), c.path) << c.text.substring (0, 120);
    }

    EXPECT_EQ (PresetFiles::readSamplePath (presetFile ("absent"), root), "");
}

// Files that are not presets, or that would make JUCE's parser recurse,
// intern, copy or read without bound, change nothing at all.
TEST_F (PresetStore, HostileFilesChangeNothing)
{
    ASSERT_EQ (p.loadFile (makeLoop ("break.wav"), DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    // Differs from the 9 in the hostile files, so a gain read from any of them would show in the
    // fingerprint.
    setPlain ("gain", -3.0f);
    p.undoManager.clearUndoHistory();

    const juce::String gainChild = "<PARAM id=\"gain\" value=\"9\"/>";
    // As many spaces as a whole file may have bytes; the markup around them takes the file over
    // the limit.
    const auto padding = juce::String::repeatedString (" ", (int) PresetFiles::maxFileBytes);

    struct Case { const char* what; juce::String text; };
    // Counts come from the PresetFiles limits, so these cases move along when a limit changes.
    // "cut short" ends inside an attribute name: the header line takes 40 characters and the
    // root's opening 12, which leaves 8 of the 60, "dalkoSce".
    const Case cases[] = {
        { "empty", "" },
        { "not XML", "gain=9 this is not a preset" },
        { "another root", "<?xml version=\"1.0\"?><Preset dalkoSceneParams=\"\">" + gainChild + "</Preset>" },
        { "cut short", presetText ("dalkoSceneParams=\"0.4,0,2").substring (0, 60) },
        { "unclosed tags", "<Parameters dalkoSceneParams=\"\">" + gainChild },
        { "deep nesting", "<Parameters>" + repeated ("<a>", 300000) },
        { "too many elements", "<Parameters>" + repeated ("<a b='1'/>", PresetFiles::maxElements) + gainChild + "</Parameters>" },
        { "many attributes", "<Parameters " + repeated ("a=\"1\" ", PresetFiles::maxAttributes) + ">" + gainChild + "</Parameters>" },
        { "many entities", presetText ("dalkoSamplePath=\"/" + repeated ("&amp;", PresetFiles::maxEntities + 1) + "\"", gainChild) },
        { "document type", "<?xml version=\"1.0\"?><!DOCTYPE Parameters [<!ENTITY a \"" + gainChild
                             + "\">]><Parameters dalkoSceneParams=\"\">&a;</Parameters>" },
        { "entity loop", "<?xml version=\"1.0\"?><!DOCTYPE P [<!ENTITY a \"&a;&a;\">]><Parameters x=\"&a;\"/>" },
        { "external entity", "<?xml version=\"1.0\"?><!DOCTYPE P SYSTEM \"/etc/passwd\"><Parameters x=\"&e;\"/>" },
        { "CDATA", presetText ("dalkoSceneParams=\"\"", "<![CDATA[" + gainChild + "]]>" + gainChild) },
        { "comment left open", presetText ("dalkoSceneParams=\"\"", gainChild) + "<!-- and no end" },
        { "instruction left open", presetText ("dalkoSceneParams=\"\"", gainChild) + "<?pi" },
        // JUCE's parser never returns from text after an instruction inside the root.
        { "instruction inside the root", presetText ("dalkoSceneParams=\"\"", " <?pi?>text" + gainChild) },
        { "closing tag left open", presetText ("dalkoSceneParams=\"\"", gainChild) + "</Parameters" },
        { "entity left open", presetText ("dalkoSceneParams=\"\"", gainChild) + "&amp" },
        { "over the size limit", presetText ("dalkoSceneParams=\"\"", gainChild) + "<!--" + padding + "-->" },
    };

    // Taken once for all cases. After one file has changed something the later checks fail as
    // well, so the first failure reported names the culprit.
    const auto before = fingerprint (p);
    for (const auto& c : cases)
    {
        writeText ("bad", c.text);
        manager.loadPreset ("bad", {});
        EXPECT_EQ (fingerprint (p), before) << c.what;
        // The path reader opens files on its own and needs the same guards. "many entities" tests
        // this directly, since its attribute is a path starting with a slash.
        EXPECT_EQ (PresetFiles::readSamplePath (presetFile ("bad"), "Parameters"), "") << c.what;
    }

    // Bytes that are not UTF-8, and UTF-16.
    const unsigned char broken[] = { '<', 'P', 'a', 'r', 0xff, 0xfe, 0xc3, '>', 0 };
    // One byte less than the array, so the closing zero is not written to the file.
    presetFile ("bad").replaceWithData (broken, sizeof (broken) - 1);
    manager.loadPreset ("bad", {});
    EXPECT_EQ (fingerprint (p), before) << "invalid UTF-8";

    // The two flags write UTF-16 with a byte order mark. The text is otherwise a well-formed
    // preset, so the encoding alone must get it turned down.
    presetFile ("bad").replaceWithText (presetText ("dalkoSceneParams=\"\"", gainChild), true, true);
    manager.loadPreset ("bad", {});
    EXPECT_EQ (fingerprint (p), before) << "UTF-16";

    // Things in the folder that are not regular files: a folder, a FIFO (a
    // read would wait for a writer forever) and a device without end.
    presetFile ("bad").deleteFile();
    ASSERT_TRUE (presetFile ("folder").createDirectory());
    ASSERT_EQ (::mkfifo (presetFile ("fifo").getFullPathName().toRawUTF8(), 0600), 0);
    // The link is made at the preset's path and points to the device. A device like this reports a
    // size of 0, so a size check before reading would not stop an endless read.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (presetFile ("zero"), true));

    for (const auto* name : { "folder", "fifo", "zero", "absent" })
    {
        manager.loadPreset (name, {});
        EXPECT_EQ (fingerprint (p), before) << name;
        EXPECT_EQ (PresetFiles::readSamplePath (presetFile (name), "Parameters"), "") << name;
    }

    // A name can only reach files inside the folder.
    const auto outside = presetsDir.getParentDirectory().getChildFile ("outside.xml");
    // Holds a readable preset with a gain of 9, so an unchanged fingerprint shows that the file
    // was not loaded, rather than that it was loaded and found broken.
    ASSERT_TRUE (outside.replaceWithText (presetText ("dalkoSceneParams=\"\"", gainChild)));
    manager.loadPreset ("../outside", {});
    EXPECT_EQ (fingerprint (p), before) << "a path in the name";
    outside.deleteFile();
}

TEST_F (PresetStore, ABomAndHandWrittenLayoutStillRead)
{
    // Differs from a saved file in several ways at once: a byte order mark, single quotes, a
    // comment before the root, bare LF line ends, indentation and a blank before the number.
    const auto text = "\xef\xbb\xbf<?xml version='1.0' encoding='UTF-8'?>\n<!-- by hand -->\n"
                      "<Parameters dalkoSamplePath='/loops/x.wav'>\n  <PARAM id='gain' value=' 4.5'/>\n</Parameters>\n";
    presetsDir.createDirectory();
    // Written as raw bytes because replaceWithText would by default turn the line ends into CR LF.
    ASSERT_TRUE (presetFile ("hand").replaceWithData (text, strlen (text)));

    EXPECT_EQ (PresetFiles::readSamplePath (presetFile ("hand"), "Parameters"), "/loops/x.wav");
    manager.loadPreset ("hand", {});
    EXPECT_FLOAT_EQ (plain ("gain"), 4.5f);
}

// Values a slider could not show: a NaN never reaches a parameter, and
// numbers beyond a parameter's range are brought into it.
TEST_F (PresetStore, ParameterValuesAreClampedAndNonFiniteOnesSkipped)
{
    // Known starting values for the three parameters that the file sets to nan, inf and -inf;
    // skipping those must leave exactly these.
    setPlain ("attack", 7.0f);
    setPlain ("release", 30.0f);
    setPlain ("chance", 0.5f);

    // -1e300 is finite as a double but far beyond what a float can hold. Narrowed to float before
    // the range check it would become minus infinity and be skipped; the test expects it to be
    // clamped to -24 instead.
    writeText ("odd", presetText ("dalkoSceneParams=\"\"",
                                  "<PARAM id=\"gain\" value=\"1e30\"/>"
                                  "<PARAM id=\"pitch\" value=\"-1e300\"/>"
                                  "<PARAM id=\"attack\" value=\"nan\"/>"
                                  "<PARAM id=\"release\" value=\"inf\"/>"
                                  "<PARAM id=\"chance\" value=\"-inf\"/>"
                                  "<PARAM id=\"threshold\" value=\"2\"/>"
                                  "<PARAM id=\"bars\" value=\"100\"/>"
                                  "<PARAM id=\"gridDiv\" value=\"-7\"/>"
                                  "<PARAM id=\"seqOn\" value=\"5\"/>"
                                  "<PARAM id=\"bogus\" value=\"5\"/>"
                                  "<NOTPARAM id=\"hostSync\" value=\"0\"/>"
                                  "some text"));
    manager.loadPreset ("odd", {});

    EXPECT_FLOAT_EQ (plain ("gain"), 24.0f);
    EXPECT_FLOAT_EQ (plain ("pitch"), -24.0f);
    EXPECT_FLOAT_EQ (plain ("attack"), 7.0f);
    EXPECT_FLOAT_EQ (plain ("release"), 30.0f);
    EXPECT_FLOAT_EQ (plain ("chance"), 0.5f);
    EXPECT_FLOAT_EQ (plain ("threshold"), 1.0f);
    // 100 bars come down to the top of the range, 8. In the same way gridDiv goes from -7 up to 0
    // and seqOn from 5 down to 1.
    EXPECT_FLOAT_EQ (plain ("bars"), 8.0f);
    EXPECT_FLOAT_EQ (plain ("gridDiv"), 0.0f);
    EXPECT_FLOAT_EQ (plain ("seqOn"), 1.0f);
    EXPECT_FLOAT_EQ (plain ("hostSync"), 1.0f) << "only PARAM children are read";

    for (auto* parameter : p.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (30);

    // The active pattern's scene keeps its own copy of these values and must hold the clamped ones
    // too, with the attack still at 7.
    const auto& active = p.scenes[(size_t) p.activePattern.load()];
    EXPECT_FLOAT_EQ (active.pitch.load(), -24.0f);
    EXPECT_FLOAT_EQ (active.attack.load(), 7.0f);
    EXPECT_EQ (active.bars.load(), 8);
}

// Scene strings that make no sense are read by the engine's decoders, which
// skip or zero what they cannot use; the load still ends cleanly.
TEST_F (PresetStore, MalformedSceneStringsLoadWithoutHarm)
{
    ASSERT_EQ (p.loadFile (makeLoop ("break.wav"), DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    // A copy made before the load, to compare with afterwards. Index 2 belongs to the third group
    // of dalkoSceneSlices below, "-5,999999999", whose positions lie before the start and far past
    // the end of the loop.
    const auto slicesOfPattern3 = p.scenes[2].sample->sliceStarts;

    writeText ("odd", presetText ("dalkoSceneParams=\";;x,y;nan,1,2,3,nan,0,nan,nan,nan,1;;;;;;;;;;;;;;\" "
                                  "dalkoSceneSlices=\"x;;-5,999999999;,,,\" "
                                  "dalkoPatterns=\";;;;;;;;;;;;;;;;;;;;\""));
    manager.loadPreset ("odd", {});

    // The flag must be down again after malformed input as well, not only after a clean load.
    EXPECT_FALSE (p.restoringState.load());
    EXPECT_EQ (p.scenes[2].sample->sliceStarts, slicesOfPattern3) << "no usable slice position: kept";
    for (auto& scene : p.scenes)
    {
        EXPECT_EQ (scene.steps, juce::Array<int> { 0 }) << "an empty patterns group is the pattern [0]";
        // The fourth group of dalkoSceneParams puts nan in several fields; none of it may end up
        // in a scene.
        for (float v : { scene.threshold.load(), scene.pitch.load(), scene.attack.load(), scene.release.load(), scene.chance.load() })
            EXPECT_TRUE (std::isfinite (v));
    }
    for (auto* parameter : p.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (30);
}
