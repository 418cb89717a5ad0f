#include "support/FakeOpener.h"
#include "support/HostErrorHandler.h"
#include "support/TestRunGuard.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test executable runs with a live message manager on its main thread, as a host does.
int main (int argc, char** argv)
{
    // Started by the shell as the stand-in opener of a test (Windows): record and end.
    if (tarvo::test::FakeOpener::runAsOpener())
        return 0;

    tarvo::test::TestRunGuard::begin();
    tarvo::test::installHostErrorHandler();
    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }
    tarvo::test::TestRunGuard::end (result);
    return result;
}
