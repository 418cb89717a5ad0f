// A user preset file as someone else may have written it. A file that reads gives finite values,
// and what it gave survives being written and read again unchanged.

#include "FuzzSupport.h"

#include "core/PresetFile.h"

#include <cmath>

namespace
{
// Compares the fields a write and a second read must carry over unchanged; file and factory are
// left out, as the copy is read from another path.
void checkSame (const PresetLibrary::Entry& a, const PresetLibrary::Entry& b)
{
    using tarvo::fuzz::check;
    check (a.name == b.name, "name changed: [" + a.name + "] became [" + b.name + "]");
    check (a.category == b.category, "category changed: [" + a.category + "] became [" + b.category + "]");
    check (a.author == b.author, "author changed: [" + a.author + "] became [" + b.author + "]");
    check (a.notes == b.notes, "notes changed: [" + a.notes + "] became [" + b.notes + "]");
    check (a.tags == b.tags,
           "tags changed: [" + a.tags.joinIntoString ("|") + "] became [" + b.tags.joinIntoString ("|") + "]");
    check (a.values == b.values, "values changed");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace tarvo::fuzz;
    const auto folder = Environment::get().scratchFolder();

    // The same scratch name serves every run and replaceWithData overwrites it, so the input is
    // the file's whole contents, byte for byte.
    const auto file = folder.getChildFile ("Offered.tqpreset");
    file.replaceWithData (data, size);

    PresetLibrary::Entry entry;
    // Input that does not read as a preset ends the run without failing; only what does read must
    // keep the rules below.
    if (! tarvo::PresetFile::read (file, entry))
        return 0;

    check (! entry.factory && entry.file == file, "a read preset is not marked as the user's file");
    check (tarvo::presetCategories().contains (entry.category), "unknown category " + entry.category);
    for (const auto& value : entry.values)
        check (value.value.isDouble() && std::isfinite ((double) value.value),
               "value " + value.name.toString() + " is no finite number");

    const auto copy = folder.getChildFile ("Written.tqpreset");
    // The entry's own category is passed as the one to write, so the category read back from the
    // copy can be compared as it is.
    check (tarvo::PresetFile::write (entry, entry.category, copy), "cannot write the preset back");

    PresetLibrary::Entry reread;
    check (tarvo::PresetFile::read (copy, reread), "the written preset does not read");
    checkSame (entry, reread);
    return 0;
}
