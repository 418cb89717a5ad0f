// The update check against a feed server that misbehaves: it stalls half-way through the answer,
// closes the connection before the announced end, or sends a body of many megabytes. The check
// the user asks for from an open window ends within the fetch deadline with the failure notice,
// reads no more than the size limit, and the window's message loop keeps turning meanwhile.

#include "LoopbackServer.h"

#include "core/Processor.h"
#include "core/SettingsTestSupport.h"
#include "editor/Editor.h"
#include "editor/NoticePopup.h"
#include "services/UpdateChecker.h"
#include "support/WaitLimit.h"

#include <gtest/gtest.h>

#include <atomic>

using tarvo::test::LoopbackServer;

namespace
{
const juce::String failureText ("Could not check for updates. Check the connection and try again later.");

const juce::String feedStart ("{\"product\": \"TARVO-QUELM\", \"latest\": \"9.0.0\", \"sig\": \"");

/** Sends a status line and headers announcing `length` bytes. */
bool sendHead (juce::StreamingSocket& socket, juce::int64 length)
{
    return LoopbackServer::send (socket, "HTTP/1.1 200 OK\r\nContent-Length: " + juce::String (length)
                                             + "\r\nConnection: close\r\n\r\n");
}

struct Misbehaviour
{
    const char* what;
    LoopbackServer::Handler handler;
    bool silentAtTheEnd = false;
};

std::atomic<bool> hugeBodySentWhole { false };

const Misbehaviour misbehaviours[] = {
    { "stalls mid-answer", [] (juce::StreamingSocket& socket, auto&, const std::function<bool()>& shouldStop)
      {
          sendHead (socket, 4096);
          LoopbackServer::send (socket, feedStart);
          while (! shouldStop())
              juce::Thread::sleep (10);
      }, true },
    { "closes early", [] (juce::StreamingSocket& socket, auto&, auto&)
      {
          sendHead (socket, 4096);
          LoopbackServer::send (socket, feedStart);
      } },
    { "sends a huge body", [] (juce::StreamingSocket& socket, auto&, const std::function<bool()>& shouldStop)
      {
          constexpr int chunkBytes = 64 * 1024, chunks = 1024; // 64 MiB
          const juce::String chunk = juce::String::repeatedString ("x", chunkBytes);
          hugeBodySentWhole = false;
          if (! sendHead (socket, (juce::int64) chunkBytes * chunks))
              return;
          for (int i = 0; i < chunks; ++i)
              if (shouldStop() || ! LoopbackServer::send (socket, chunk))
                  return;
          hugeBodySentWhole = true;
      } },
};
} // namespace

TEST (FeedFault, ACheckAgainstAMisbehavingServerGivesUpInTimeWhileTheWindowKeepsWorking)
{
    tarvo::test::ScopedTestFolders folders;
    olvo::settings::settingsFile()->setValue ("checkForUpdates", false); // only the asked check
    TarvoProcessor processor;
    TarvoEditor editor (processor);
    auto& overlay = editor.getOverlay();
    ASSERT_NE (overlay.onCheckForUpdates, nullptr);

    for (const auto& misbehaviour : misbehaviours)
    {
        SCOPED_TRACE (misbehaviour.what);
        LoopbackServer server (misbehaviour.handler);
        ASSERT_TRUE (server.isListening());
        olvo::settings::settingsFile()->setValue ("updateUrl", server.url ("/updates/tarvo-quelm.json"));

        // The "Check for updates" item of the main menu.
        overlay.onCheckForUpdates();

        const auto start = juce::Time::getMillisecondCounterHiRes();
        double longestTurnMs = 0.0;
        auto* notice = static_cast<tarvo::ui::NoticePopup*> (nullptr);
        while (notice == nullptr && juce::Time::getMillisecondCounterHiRes() - start < tarvo::test::waitLimitMs)
        {
            const auto turn = juce::Time::getMillisecondCounterHiRes();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            longestTurnMs = juce::jmax (longestTurnMs, juce::Time::getMillisecondCounterHiRes() - turn);
            notice = dynamic_cast<tarvo::ui::NoticePopup*> (overlay.popup.get());
        }
        const auto tookMs = juce::Time::getMillisecondCounterHiRes() - start;

        ASSERT_NE (notice, nullptr) << "no answer";
        EXPECT_EQ (notice->title, "Updates");
        EXPECT_EQ (notice->text, failureText);
        EXPECT_EQ (olvo::online::UpdateChecker::instance().getState(), olvo::online::UpdateChecker::couldNotCheck);
        EXPECT_FALSE (olvo::online::UpdateChecker::instance().isUpdateAvailable());
        EXPECT_LT (tookMs, olvo::online::UpdateChecker::fetchTimeoutMs + 3000.0) << "the deadline holds";
        EXPECT_LT (longestTurnMs, 1000.0) << "the message loop was held up";
        overlay.dismiss();
    }

    EXPECT_FALSE (hugeBodySentWhole) << "the huge body was read past the size limit";
}
