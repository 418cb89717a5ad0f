/*
 * Checks that Launcher hands web addresses, folders and documents to the opener as single unparsed
 * arguments, and refuses anything else. FakeOpener stands in for the system opener: it records
 * each argument it receives, and opener.opened (n) returns that record for comparison. The tests
 * read the record in the order of the calls, so it holds one entry per successful open, folder or
 * file. On platforms other than Windows, they also check that a missing or failing opener makes
 * the launch report false.
 */
#include "platform/Launcher.h"
#include "support/FakeOpener.h"

#include <gtest/gtest.h>

using olvo::Launcher;
using tarvo::test::FakeOpener;

TEST (Launcher, AddressesTravelAsOneArgumentThatNoShellReads)
{
    FakeOpener opener;
    const auto marker = opener.folder.getChildFile ("injected");
    // The address carries command substitution, backticks, quotes, a semicolon and a pipe, and
    // each of them would run touch on the marker if a shell read the text.
    const auto address = "https://olvodsp.com/q?a=$(touch " + marker.getFullPathName() + ")&b='c'; `touch "
                       + marker.getFullPathName() + "` | x";

    ASSERT_TRUE (Launcher::openAddress (address));
   #if JUCE_WINDOWS
    // The registry's browser command holds the address as "%1": blanks and quotation marks in it
    // are percent-encoded, so it still arrives as one argument.
    EXPECT_EQ (opener.opened (1), juce::StringArray (address.replace ("\"", "%22").replace (" ", "%20")));
   #else
    EXPECT_EQ (opener.opened (1), juce::StringArray (address));
   #endif
    // Gives any stray shell time to create the marker before its absence is checked.
    juce::Thread::sleep (100);
    EXPECT_FALSE (marker.exists());
}

TEST (Launcher, OnlyWebAddressesAreOpened)
{
    FakeOpener opener;

    // Each of these is rejected: an empty text, a scheme without a host, schemes other than web
    // ones, option-like text and a plain program path.
    for (const juce::String address : { "", "https://", "javascript:alert(1)", "file:///etc/passwd", "-h",
                                        "/usr/bin/xterm", "ftp://example.com/" })
        EXPECT_FALSE (Launcher::openAddress (address)) << address;

    // The scheme matches whatever its case, and the address is passed on exactly as given, with
    // the upper-case scheme kept.
    EXPECT_TRUE (Launcher::openAddress ("HTTP://olvodsp.com/"));
    EXPECT_EQ (opener.opened (1), juce::StringArray ("HTTP://olvodsp.com/"));
}

TEST (Launcher, FoldersAndDocumentsButNeverPrograms)
{
    FakeOpener opener;
    // The folder name holds shell syntax, and the last check confirms that no file named x
    // appeared in it.
    const auto folder = opener.folder.getChildFile ("a $(touch x) b; c");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    const auto document = folder.getChildFile ("TARVO-Quelm-User-Manual.pdf");
    ASSERT_TRUE (document.replaceWithText ("%PDF"));
   #if JUCE_WINDOWS
    const auto program = folder.getChildFile ("setup.bat");
    ASSERT_TRUE (program.replaceWithText ("@echo off\r\n"));
    const auto launcherFile = folder.getChildFile ("app.lnk");
    ASSERT_TRUE (launcherFile.replaceWithText ("L"));
   #else
    const auto program = folder.getChildFile ("setup.sh");
    ASSERT_TRUE (program.replaceWithText ("#!/bin/sh\n", false, false, "\n"));
    ASSERT_TRUE (program.setExecutePermission (true));
    const auto launcherFile = folder.getChildFile ("app.desktop");
    ASSERT_TRUE (launcherFile.replaceWithText ("[Desktop Entry]\nExec=xterm\n"));
   #endif

    // A missing path, a document given as a folder, a folder given as a file, a program and a
    // launcher file all fail, and none of them is recorded.
    EXPECT_FALSE (Launcher::openFolder (folder.getChildFile ("missing")));
    EXPECT_FALSE (Launcher::openFolder (document));
    EXPECT_FALSE (Launcher::openFile (folder.getChildFile ("missing.pdf")));
    EXPECT_FALSE (Launcher::openFile (folder));
    EXPECT_FALSE (Launcher::openFile (program));
    EXPECT_FALSE (Launcher::openFile (launcherFile));
    EXPECT_TRUE (Launcher::isProgram (program));
    EXPECT_FALSE (Launcher::isProgram (document));

    ASSERT_TRUE (Launcher::openFolder (folder));
    ASSERT_EQ (opener.opened (1).size(), 1);
    ASSERT_TRUE (Launcher::openFile (document));
    ASSERT_EQ (opener.opened (2).size(), 2);
    // Windows selects the file in an Explorer window; Wine's shell cannot, and opens the folder.
    ASSERT_TRUE (Launcher::revealFile (document));
   #if JUCE_WINDOWS
    EXPECT_FALSE (Launcher::revealFile (folder.getChildFile ("missing.pdf")));
   #endif

    // The record grows by one entry per open, and the reveal is recorded as the containing folder
    // rather than the document.
    const auto opened = opener.opened (3);
    ASSERT_EQ (opened.size(), 3);
    EXPECT_EQ (opened[0], folder.getFullPathName());
    EXPECT_EQ (opened[1], document.getFullPathName());
    EXPECT_EQ (opened[2], folder.getFullPathName());
    EXPECT_FALSE (folder.getChildFile ("x").exists());
}

#if ! JUCE_WINDOWS
TEST (Launcher, AMissingOrFailingOpenerIsAFailedLaunch)
{
    using Behaviour = FakeOpener::Behaviour;
    // Each pair is an opener behaviour and whether the launch should count as done; an opener that
    // is still running counts as a success.
    const std::pair<Behaviour, bool> cases[] = { { Behaviour::missing, false },  { Behaviour::fails, false },
                                                 { Behaviour::staysOpen, true }, { Behaviour::opens, true } };

    for (const auto& [behaviour, launched] : cases)
    {
        FakeOpener opener (behaviour);
        EXPECT_EQ (Launcher::openAddress ("https://olvodsp.com/"), launched) << (int) behaviour;
        EXPECT_EQ (Launcher::openFolder (opener.folder), launched) << (int) behaviour;

        // A missing opener records nothing, so its record is not compared.
        if (behaviour != Behaviour::missing)
        {
            EXPECT_EQ (opener.opened (2), juce::StringArray ("https://olvodsp.com/", opener.folder.getFullPathName()))
                << (int) behaviour;
        }
    }
}
#endif

#if JUCE_WINDOWS
TEST (Launcher, WindowsProgramsAndScriptsAreNeverOpened)
{
    // The B.EXE entry shows that extensions are matched regardless of case.
    for (const char* name : { "a.exe", "B.EXE", "c.com", "d.bat", "e.cmd", "f.msi", "g.lnk", "h.scr", "i.vbs", "j.js",
                              "k.ps1", "l.hta", "m.reg", "n.url", "o.jar", "p.cpl", "q.wsf" })
        EXPECT_TRUE (Launcher::isProgram (juce::File ("C:\\x").getChildFile (name))) << name;

    for (const char* name : { "manual.pdf", "preset.tqpreset", "notes.txt", "no-extension" })
        EXPECT_FALSE (Launcher::isProgram (juce::File ("C:\\x").getChildFile (name))) << name;
}
#endif
