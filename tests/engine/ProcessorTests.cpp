#include <gtest/gtest.h>
#include "PluginProcessor.h"

TEST (Processor, AnswersTheHostsFixedQuestions)
{
    DalkoAudioProcessor p;
    EXPECT_EQ (p.getName(), "Dalko");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
}
