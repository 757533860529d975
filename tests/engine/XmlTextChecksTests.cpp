/*
 * Checks the scan for processing instructions inside a saved state's root element, first directly
 * on small texts, then through setStateInformation on a whole processor.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "engine/XmlTextChecks.h"
#include "support/HostileFixtures.h"
#include "support/ProcessorFingerprint.h"

#include <string>

using namespace dalko::test;

TEST (XmlTextChecks, OnlyInstructionsBeforeTheRootPass)
{
    // The flag is the expected answer: true once an instruction follows the root's opening, even
    // behind a root that has already closed, as in the sixth text.
    const std::pair<const char*, bool> cases[] = {
        { "<?xml version=\"1.0\"?> <Parameters a=\"1\"><PARAM id=\"x\"/></Parameters>", false },
        { "<?xml version=\"1.0\"?><!-- c --><?other?><Parameters/>", false },
        { "<Parameters>text <!-- c --> more</Parameters>", false },
        { "<Parameters> <?pi?>text</Parameters>", true },
        { "<?xml version=\"1.0\"?><Parameters><PARAM/><?xml version=\"1.0\"?></Parameters>", true },
        { "<Parameters/><?after?>", true },
        { "", false },
        { "<", false },
    };
    // The length leaves out the terminating zero, so the last two texts are passed as 0 and 1
    // characters.
    for (const auto& [text, inside] : cases)
        EXPECT_EQ (XmlTextChecks::hasInstructionInsideRoot (text, std::char_traits<char>::length (text)), inside) << text;
}

TEST (XmlTextChecks, AStateWithAnInstructionInsideItsRootChangesNothing)
{
    // JUCE's parser would never return from this text.
    const auto block = hostile::stateBlock ("<Parameters dalkoActivePattern=\"3\">  <?pi?>text<PARAM id=\"gain\" value=\"6\"/></Parameters>");

    DalkoAudioProcessor p;
    const auto before = fingerprint (p);
    p.setStateInformation (block.getData(), (int) block.getSize());
    // Text that reached the parser would hang the call above rather than fail here.
    EXPECT_EQ (fingerprint (p), before);
}
