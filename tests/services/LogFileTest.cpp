/*
 * Tests the log line format, the generation file names, where the log folder sits, size-based
 * rotation and writing from several threads at once. The Log fixture points the settings folders
 * at a test location through ScopedTestFolders. Its fill helper seeds generation files of exact
 * sizes, so the rotation arithmetic can be checked byte for byte. Each rotation case reseeds all
 * three generations before writing a single line.
 */
#include "core/SettingsTestSupport.h"
#include "services/LogFile.h"

#include <gtest/gtest.h>

#include <regex>

using namespace olvo;

namespace
{
// The date and time take 19 characters, and one space follows them.
constexpr int timePrefixBytes = 20; // "YYYY-MM-DD HH:MM:SS "

class Log : public ::testing::Test
{
protected:
    juce::File file (int generation) const { return logFolder().getChildFile (logFileName (generation)); }

    // Writes exactly bytes copies of byte into the generation's file. Because ASSERT_TRUE is used
    // in a void helper, a failure here returns from the helper only, and the test itself carries
    // on.
    void fill (int generation, juce::int64 bytes, char byte) const
    {
        ASSERT_TRUE (logFolder().createDirectory().wasOk());
        juce::MemoryBlock block ((size_t) bytes);
        block.fillWith ((juce::uint8) byte);
        ASSERT_TRUE (file (generation).replaceWithData (block.getData(), block.getSize()));
    }

    tarvo::test::ScopedTestFolders folders;
};

bool isLogLine (const std::string& line, const std::string& message)
{
    // The line must match as a whole. The message is spliced in as a regular expression, so
    // callers can pass patterns such as \d.
    return std::regex_match (line, std::regex (R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )" + message));
}
} // namespace

TEST (LogFormat, TimeThenMessageWithLineBreaksAsSpaces)
{
    // juce::Time counts months from zero, so 10 is printed as month 11.
    const juce::Time time (2026, 10, 19, 8, 5, 3, 0, true);
    // Every \r\n, lone \r and lone \n becomes one space per character, so \r\n leaves two spaces.
    EXPECT_EQ (formatLogLine ("check\r\nfailed\rnow\nok", time), "2026-11-19 08:05:03 check  failed now ok\n");
    // An empty message still gets the time prefix and the closing line feed.
    EXPECT_EQ (formatLogLine ({}, time), "2026-11-19 08:05:03 \n");
}

TEST (LogFormat, FileNamesOfTheGenerations)
{
    EXPECT_EQ (logFileName (0), "tarvo.log");
    EXPECT_EQ (logFileName (1), "tarvo.1.log");
    EXPECT_EQ (logFileName (2), "tarvo.2.log");
}

TEST_F (Log, LivesInTheLogsFolderBesideTheSettings)
{
    EXPECT_EQ (logFolder(), folders.settingsFile().getParentDirectory().getChildFile ("logs"));

    writeLogLine ("first\r\nline");
    writeLogLine (juce::CharPointer_UTF8 ("caf\xc3\xa9"));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file (0).loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString().indexOfChar ('\r'), -1);

    const auto lines = juce::StringArray::fromLines (juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize()));
    ASSERT_EQ (lines.size(), 3); // two lines and the empty text after the last line feed
    EXPECT_TRUE (isLogLine (lines[0].toStdString(), "first  line"));
    EXPECT_TRUE (isLogLine (lines[1].toStdString(), "caf\xc3\xa9"));
    EXPECT_EQ (lines[2], "");
}

TEST_F (Log, RotatesOnlyWhenTheLineWouldPassOneMebibyte)
{
    struct Case { const char* what; juce::String message; juce::int64 existing; bool rotates; };
    const juce::String accented (juce::CharPointer_UTF8 ("\xc3\xa9\xc3\xa9")); // 4 bytes
    // Take "ends exactly at 1 MiB": the line is 20 + 8 + 1 = 29 bytes, so existing + 29 equals
    // logRotationBytes and nothing rotates, while one more byte rotates. The last case adds an
    // 81-byte line to a file 6 bytes short of the limit.
    const Case cases[] = {
        { "ends exactly at 1 MiB", "12345678", logRotationBytes - (timePrefixBytes + 8 + 1), false },
        { "one byte over", "12345678", logRotationBytes - (timePrefixBytes + 8 + 1) + 1, true },
        { "UTF-8 bytes count, at the limit", accented, logRotationBytes - (timePrefixBytes + 4 + 1), false },
        { "UTF-8 bytes count, over", accented, logRotationBytes - (timePrefixBytes + 4 + 1) + 1, true },
        { "10 bytes onto 1,048,570", "012345678901234567890123456789"
                                     "012345678901234567890123456789", 1048570, true },
    };

    for (const auto& c : cases)
    {
        fill (0, c.existing, 'c');
        fill (1, 100, '1');
        fill (2, 200, '2');
        // The prefix has a fixed width, so a default Time gives the same length as the real time
        // used by writeLogLine.
        const auto lineBytes = (juce::int64) formatLogLine (c.message, {}).getNumBytesAsUTF8();

        writeLogLine (c.message);

        if (c.rotates)
        {
            // On rotation, 0 moves to 1 and 1 moves to 2, the old generation 2 is discarded, and
            // no generation 3 is ever created.
            EXPECT_EQ (file (0).getSize(), lineBytes) << c.what;
            EXPECT_EQ (file (1).getSize(), c.existing) << c.what;
            EXPECT_EQ (file (2).getSize(), 100) << c.what << ": the former first predecessor";
            EXPECT_FALSE (logFolder().getChildFile ("tarvo.3.log").exists()) << c.what;
        }
        else
        {
            EXPECT_EQ (file (0).getSize(), c.existing + lineBytes) << c.what;
            EXPECT_EQ (file (1).getSize(), 100) << c.what;
            EXPECT_EQ (file (2).getSize(), 200) << c.what;
        }
    }
}

TEST_F (Log, RotationWithoutPredecessors)
{
    // A file already at the limit rotates on the next line even when no older generations exist,
    // and no generation 2 is made.
    fill (0, logRotationBytes, 'c');
    writeLogLine ("next");

    EXPECT_EQ (file (1).getSize(), logRotationBytes);
    EXPECT_FALSE (file (2).exists());
    EXPECT_TRUE (isLogLine (file (0).loadFileAsString().toStdString(), "next\n"));
}

TEST_F (Log, LinesFromSeveralThreadsNeverInterleave)
{
    constexpr int threads = 4, linesEach = 40;
    std::vector<std::thread> writers;

    for (int t = 0; t < threads; ++t)
        writers.emplace_back ([t] { for (int i = 0; i < linesEach; ++i) writeLogLine ("writer " + juce::String (t) + " line " + juce::String (i)); });

    for (auto& w : writers)
        w.join();

    auto lines = juce::StringArray::fromLines (file (0).loadFileAsString());
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), threads * linesEach);

    // A torn or interleaved line would fail the whole-line pattern.
    for (auto& line : lines)
        EXPECT_TRUE (isLogLine (line.toStdString(), R"(writer \d line \d+)")) << line;
}
