// The CLAP state stream: any bytes, handed over in pieces of any size, or cut off by a failing
// read. A failed read loads nothing; whatever loads leaves every parameter finite and in range;
// the state saved afterwards (through short writes) loads again and saves the same bytes.
//
// Input: the state bytes, then (at the end) three bytes: the most a read hands over (0: all it
// is asked for), which read fails (0 and most values: none) and the most a write takes.

#include "ClapFuzzHost.h"
#include "FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace
{
// The wrapper reads in chunks of this size.
constexpr size_t wrapperChunk = 16384;

/** How many reads the wrapper makes for size bytes, the read that finds the end included. */
size_t readsFor (size_t size, size_t limit)
{
    const auto chunk = limit > 0 ? std::min (limit, wrapperChunk) : wrapperChunk;
    return (size + chunk - 1) / chunk + 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace tarvo::fuzz;
    Environment::get();

    FuzzedDataProvider input (data, size);
    const auto readLimit = (size_t) input.ConsumeIntegral<uint8_t>();
    const auto failingByte = input.ConsumeIntegral<uint8_t>();
    const auto writeLimit = (size_t) input.ConsumeIntegral<uint8_t>();
    const auto blob = input.ConsumeRemainingBytes<char>();
    const int failingRead = failingByte >= 240 ? failingByte - 239 : 0;

    ClapFuzzHost host;
    const auto before = host.save();
    const auto loaded = host.load (blob.data(), blob.size(), readLimit, failingRead);
    host.checkParameters ("after loading the stream");

    if (failingRead > 0 && (size_t) failingRead <= readsFor (blob.size(), readLimit))
    {
        check (! loaded, "a stream whose read failed loaded");
        check (host.save() == before, "a stream whose read failed changed the state");
    }

    const auto saved = host.save (writeLimit);
    check (! saved.isEmpty(), "the plug-in saves no state");
    check (host.load (saved.getData(), saved.getSize(), readLimit), "the plug-in's own state does not load");
    host.checkParameters ("after loading the saved state");

    const auto savedAgain = host.save();
    check (saved == savedAgain, "the saved state does not settle: " + describeDifference (saved, savedAgain));
    return 0;
}
