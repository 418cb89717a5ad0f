// A user preset folder full of files someone else wrote: a processor scans it when it starts,
// and every user preset it lists loads into parameters that stay finite and in range.
//
// Input: pairs of (relative path, file contents), each in libFuzzer's length-prefixed string
// form (FuzzedDataProvider::ConsumeRandomLengthString); SeedWriter writes them.

#include "FuzzSupport.h"

#include "core/PresetFile.h"
#include "core/Processor.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace
{
constexpr int maximumFiles = 16;

/** The folder-relative file a fuzzed path stands for: at most three legal name parts. */
juce::File fileFor (const juce::File& folder, const std::string& path)
{
    auto file = folder;
    auto parts = juce::StringArray::fromTokens (juce::String::createStringFromData (path.data(), (int) path.size()), "/", {});
    parts.removeEmptyStrings();
    while (parts.size() > 3)
        parts.remove (0);

    for (int i = 0; i < parts.size(); ++i)
    {
        auto name = juce::File::createLegalFileName (parts[i]).trimCharactersAtStart ("~");
        if (name.isEmpty() || name == "." || name == "..")
            name = "_";
        if (i == parts.size() - 1 && ! name.endsWith (tarvo::PresetFile::extension))
            name += tarvo::PresetFile::extension;
        file = tarvo::PresetFile::childFile (file, name);
    }
    return file == folder ? tarvo::PresetFile::childFile (folder, juce::String ("_") + tarvo::PresetFile::extension)
                          : file;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace tarvo::fuzz;
    const auto folder = Environment::get().presetFolder();
    folder.deleteRecursively();
    folder.createDirectory();

    FuzzedDataProvider input (data, size);
    for (int i = 0; i < maximumFiles && input.remaining_bytes() > 0; ++i)
    {
        const auto path = input.ConsumeRandomLengthString (200);
        const auto contents = input.ConsumeRandomLengthString (size);
        const auto file = fileFor (folder, path);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (contents.data(), contents.size());
    }

    TarvoProcessor processor;
    auto& presets = processor.presets;
    const auto userPresets = presets.items.size() - 38;
    check (userPresets >= 0, "factory presets missing");

    for (int i = 0; i < presets.items.size(); ++i)
    {
        const auto entry = presets.entry (i);
        if (entry.factory)
            continue;

        check (entry.file.isAChildOf (folder), "a user preset outside the folder: " + entry.file.getFullPathName());
        presets.loadByIndex (i, processor.parameters, processor.undoManager, false);
        checkParameters (processor, "after loading user preset " + entry.file.getFullPathName());
        check (presets.currentIndex() >= 0 && presets.current.key == entry.key(), "the loaded preset is not current");
    }

    if (userPresets > 0)
    {
        presets.step (1, processor.parameters, processor.undoManager, true);
        presets.step (-1, processor.parameters, processor.undoManager, true);
        checkParameters (processor, "after stepping through the presets");
        processor.undoManager.undo();
        checkParameters (processor, "after undoing a preset load");
    }
    return 0;
}
