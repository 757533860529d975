#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's eight colours. Included by engine and editor sources alike;
// each translation unit holds its own copy.
static const juce::Colour dalkoBgDark   { 0xff080808 };
static const juce::Colour dalkoBgMid    { 0xff141414 };
static const juce::Colour dalkoBgPanel  { 0xff1e1e1e };
static const juce::Colour dalkoText     { 0xfff7f7f7 };
static const juce::Colour dalkoDim      { 0xffb4b4b4 };
static const juce::Colour dalkoSteel    { 0xff66c1dc };
static const juce::Colour dalkoSteelDim { 0xff4f8696 };
static const juce::Colour dalkoSpark    { 0xffffaa5c };
