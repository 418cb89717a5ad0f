// tarvo_fuzz_seeds <corpus-folder>: writes the seed inputs of every fuzz target, each into the
// folder named after its target, from what the plug-in itself writes: states, preset files,
// signed feeds, the texts it shows.

#include "FeedKey.h"
#include "FuzzSupport.h"

#include "core/PresetFile.h"
#include "core/Processor.h"
#include "services/SignedJson.h"

#include <iostream>

namespace
{
// The folder the seeds go into, set by main from its argument before any seed is written.
juce::File corpus;

// Writes the bytes as corpus/target/name, making the target's folder when needed; a failed write
// aborts through fail, so no seed goes missing unnoticed.
void writeSeed (const juce::String& target, const juce::String& name, const juce::MemoryBlock& bytes)
{
    const auto folder = corpus.getChildFile (target);
    folder.createDirectory();
    if (! folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()))
        tarvo::fuzz::fail ("cannot write " + folder.getChildFile (name).getFullPathName());
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

/** A string as FuzzedDataProvider::ConsumeRandomLengthString reads it back. */
juce::String lengthPrefixed (const juce::String& text)
{
    // ConsumeRandomLengthString reads two backslashes as one and ends a string at a backslash
    // followed by any other byte, so every backslash is doubled and a backslash plus newline
    // closes the string.
    return text.replace ("\\", "\\\\") + "\\\n";
}

/** Bytes followed by the trailing control bytes a target reads from the end. */
juce::MemoryBlock withTrailer (juce::MemoryBlock bytes, std::initializer_list<uint8_t> trailer)
{
    // FuzzedDataProvider takes integers from the end of the input, so the last byte appended is
    // the first one a target consumes.
    for (auto byte : trailer)
        bytes.append (&byte, 1);
    return bytes;
}

// Three states from one processor, each after the steps before it: the default; then after loading
// preset 18, copying to the other slot, moving two parameters and setting mixLock; then after
// selecting slot 1 and loading the init preset.
std::vector<juce::MemoryBlock> states()
{
    std::vector<juce::MemoryBlock> result;
    TarvoProcessor processor;
    result.push_back (tarvo::fuzz::stateOf (processor));

    processor.presets.loadByIndex (18, processor.parameters, processor.undoManager, false);
    processor.copyToOtherSlot();
    processor.parameters.getParameter ("threshold")->setValueNotifyingHost (0.8f);
    processor.parameters.getParameter ("oversampling")->setValueNotifyingHost (1.0f);
    processor.mixLock = true;
    result.push_back (tarvo::fuzz::stateOf (processor));

    processor.selectSlot (1);
    processor.presets.loadInit (processor.parameters, processor.undoManager, false);
    result.push_back (tarvo::fuzz::stateOf (processor));
    return result;
}

void writeStateSeeds()
{
    const auto all = states();
    for (size_t i = 0; i < all.size(); ++i)
    {
        writeSeed ("state", "state-" + juce::String ((int) i), all[i]);
        // As the last byte is read first, { 3, 0, 7 } gives the CLAP state target reads of at most
        // 7 bytes, no failing read and writes of at most 3 bytes.
        writeSeed ("clap_state", "whole-" + juce::String ((int) i), withTrailer (all[i], { 0, 0, 0 }));
        writeSeed ("clap_state", "pieces-" + juce::String ((int) i), withTrailer (all[i], { 3, 0, 7 }));
    }
    // 245 is at least 240, so the target fails read 245 - 239 = 6, with no read limit and writes
    // of at most 5 bytes.
    writeSeed ("clap_state", "failing-read", withTrailer (all[1], { 5, 245, 0 }));
}

void writePresetSeeds()
{
    TarvoProcessor processor;
    const auto scratch = tarvo::fuzz::Environment::get().scratchFolder();
    juce::String library;

    for (auto index : { 0, 11, 25 })
    {
        auto entry = processor.presets.entry (index);
        // An ampersand, angle brackets, quotes and a line break put characters that have meaning
        // in XML into the written file.
        entry.author = "Olvo & Co <studio>";
        entry.notes = "Line one\nline \"two\"";
        const auto file = scratch.getChildFile ("seed.tqpreset");
        tarvo::PresetFile::write (entry, entry.category, file);
        const auto text = file.loadFileAsString();

        writeSeed ("preset_file", "preset-" + juce::String (index), bytesOf (text));
        // Each preset also joins one preset_library input as a path and contents pair, the path
        // being category/name with the preset extension.
        library += lengthPrefixed (entry.category + "/" + entry.name + ".tqpreset") + lengthPrefixed (text);
    }
    // As a person or another program may write one: a byte order mark, comments, single quotes,
    // text and CDATA, another child first, and references to what the reader must not pass on.
    writeSeed ("preset_file", "hand-edited",
               bytesOf (juce::CharPointer_UTF8 ("\xef\xbb\xbf<?xml version='1.0'?>\n<!-- shared pack -->\n<tarvopreset name='Ctl&#1;x&#10;y&#27;[31m &#xD800;'"
                        " category=\"Drum Bus\" tags='a,&#9;b , ,c' notes=\"one&#13;&#10;two &amp; &lt;three&gt;\">text"
                        "<![CDATA[<Values mix='1'/>]]><Other><Values mix=\"2\"/></Other>"
                        "<VALUES threshold=\"-20\" threshold='&#x2D;21' extra=\"1\" mix=\"nan\"/></tarvopreset>")));
    writeSeed ("preset_library", "three-presets", bytesOf (library));
    // The path has four parts, of which the library target keeps the last three; Broken gets the
    // extension appended, and its contents stop inside a tag.
    writeSeed ("preset_library", "nested-and-broken",
               bytesOf (lengthPrefixed ("a/b/c/Deep.tqpreset") +
                        lengthPrefixed ("<TARVOPreset name=\"Deep\"><Values mix=\"50\" ratio=\"9\"/></TARVOPreset>") +
                        lengthPrefixed ("Broken") + lengthPrefixed ("<TARVOPreset><Values")));
}

juce::String signedFeed (const juce::String& latest, bool critical, const juce::StringArray& notes)
{
    auto* feed = new juce::DynamicObject();
    feed->setProperty ("product", "TARVO-QUELM");
    feed->setProperty ("latest", latest);
    feed->setProperty ("released", "2025-03-01");
    feed->setProperty ("critical", critical);
    auto* download = new juce::DynamicObject();
    download->setProperty ("win", "https://olvodsp.com/download/tarvo-quelm-" + latest + ".exe");
    feed->setProperty ("download", juce::var (download));
    juce::Array<juce::var> noteList;
    for (const auto& note : notes)
        noteList.add (note);
    feed->setProperty ("notes", noteList);

    const juce::var document (feed);
    // The signature covers signedPayload of the document before sig is set, as signAsTheSignerDoes
    // in the feed target also signs.
    feed->setProperty ("sig", olvo::online::signPayload (olvo::online::signedPayload (document),
                                                         tarvo::fuzz::FeedKey::get().privateKey));
    return olvo::online::canonicalJson (document) + "\n";
}

void writeFeedSeeds()
{
    writeSeed ("signed_feed", "newer",
               bytesOf (signedFeed ("1.1.0", false, {"Faster meters", "Fixes \"A/B\" \\ slots"})));
    writeSeed ("signed_feed", "same", bytesOf (signedFeed ("1.0.4", false, {})));
    writeSeed ("signed_feed", "critical", bytesOf (signedFeed ("2.0", true, {"Security fix \u00e9"})));
    // No sig, a number for latest and notes of mixed types, unlike every feed signedFeed makes.
    writeSeed ("signed_feed", "unsigned",
               bytesOf ("{\"product\": \"TARVO-QUELM\", \"latest\": 1.5, \"notes\": [1, null, [true]]}"));

    // 1.0.10 sorts before 1.0.4 as text but after it part by part, and 1.0 has fewer parts than
    // either.
    writeSeed ("version_compare", "dotted",
               bytesOf (lengthPrefixed ("1.0.4") + lengthPrefixed ("1.0.10") + lengthPrefixed ("1.0")));
    writeSeed ("version_compare", "odd",
               bytesOf (lengthPrefixed (" -2.+3.x") + lengthPrefixed ("99999999999999999999999.1") +
                        lengthPrefixed ("1..4b")));
}

void writeTextSeeds()
{
    const char* texts[] = {"-12.5 dB",
                           "\xe2\x88\x92"
                           "3,5",
                           "4:1",
                           "br",
                           "G \xc2\xb7 GLOSS",
                           "50 %",
                           "30 ms",
                           "On",
                           "1e40",
                           "nan"};
    int n = 0;
    for (const auto* text : texts)
    {
        const auto name = "text-" + juce::String (n++);
        writeSeed ("value_entry", name, withTrailer (bytesOf (text), { 0x40, 0x00, 0x00, 0x80 }));
        // n is already incremented here, so the last trailer byte, which the CLAP params target
        // takes first as its parameter number, is 1 for text-0, 2 for text-1 and so on, modulo the
        // parameter count.
        writeSeed ("clap_params", name,
                   withTrailer (bytesOf (text),
                                { 0x11, 0x40, 0x00, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x40, 0x01, (uint8_t) n }));
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "Usage: tarvo_fuzz_seeds <corpus-folder>" << std::endl;
        return 1;
    }

    // A relative argument is resolved against the working directory.
    corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // Made before any processor, so the framework is running and settings and user presets go to
    // this process's own folder.
    tarvo::fuzz::Environment::get();
    writeStateSeeds();
    writePresetSeeds();
    writeFeedSeeds();
    writeTextSeeds();
    return 0;
}
