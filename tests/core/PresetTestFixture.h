#pragma once

#include "core/Processor.h"
#include "tests/core/SettingsTestSupport.h"

#include <gtest/gtest.h>

namespace tarvo::test
{
/** A processor whose settings, presets and trash live in a private folder, with plain-value
    access to its parameters. */
class ProcessorTest : public ::testing::Test
{
protected:
    ScopedTestFolders folders;
    TarvoProcessor processor;
    PresetLibrary& presets = processor.presets;

    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }
    float plain (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }
    void setPlain (const char* id, float value) { param (id).setValueNotifyingHost (param (id).convertTo0to1 (value)); }
};
} // namespace tarvo::test
