/*
 * Checks the text of the generated PowerShell and shell install scripts without running either;
 * the only process started is /bin/sh, on a two-line script that echoes a quoted value. For
 * PowerShell, powerShellSetting finds an assignment in the script and passes the text after it to
 * readPowerShellLiteral, which undoes the quoting, so that the tests compare plain values and see
 * whatever follows the closing quote. The Staged values from stagedIn name paths that the tests
 * never create. Other tests pin exact phrases, their order, the line endings, the UTF-16 bytes and
 * the command line.
 */
#include "updater/InstallScript.h"

#include "tests/updater/AwkwardPaths.h"

#include <gtest/gtest.h>

using kestrovane::testing::awkwardNames;

namespace
{
bool isPowerShellQuote (juce::juce_wchar c)
{
    // The range holds U+2018, U+2019, U+201A and U+201B. If one were left out, the reader would
    // run past a quote at which PowerShell ends the string, and a quoting mistake would go
    // unnoticed.
    return c == '\'' || (c >= 0x2018 && c <= 0x201B);
}

// If the text does not begin with a quote, everything stays empty. If it ends before a closing
// quote, value holds what was read so far and closed stays false, so check closed before relying
// on value.
struct Literal
{
    juce::String value;
    juce::String rest; // what follows the closing quote
    bool closed = false;
};

// Reads a single-quoted literal the way PowerShell's tokenizer does: any of its five single quotes opens
// and closes it, and a quote followed by another stands for the second one.
Literal readPowerShellLiteral (const juce::String& text)
{
    Literal literal;
    auto p = text.getCharPointer();
    if (!isPowerShellQuote (*p))
        return literal;
    ++p;
    while (!p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        if (isPowerShellQuote (c))
        {
            // At the end of the text *p is the terminating zero, which is no quote, so a literal
            // that ends the text still closes. 'it''s' gives it's: the second quote is followed by
            // a third and kept, the last one closes.
            if (isPowerShellQuote (*p))
            {
                // The two quotes of a pair may be different characters, and it is the second that
                // counts: an ASCII quote followed by U+2019 yields U+2019.
                literal.value += p.getAndAdvance();
                continue;
            }
            literal.closed = true;
            literal.rest = juce::String (p);
            return literal;
        }
        literal.value += c;
    }
    return literal;
}

// The value a "$name = 'literal'" line of the script sets, with whatever follows the literal.
std::optional<Literal> powerShellSetting (const juce::String& script, const juce::String& name)
{
    // The line break in front and the " = " behind tie the match to an assignment at the start of
    // a line, so a use such as "$lockPath = $target + ..." is not taken for the setting of target.
    // A setting on the very first line would not be found.
    const auto start = script.indexOf ("\r\n$" + name + " = ");
    if (start < 0)
        return std::nullopt;
    // Skips 2 characters for CR LF and 4 for "$" and " = " besides the name: 12 in all for target,
    // which leaves from at the opening quote.
    const auto from = script.substring (start + 2 + name.length() + 4);
    auto literal = readPowerShellLiteral (from);
    // Cut only after the literal has been read, because a quoted value may itself contain a line
    // break.
    literal.rest = literal.rest.upToFirstOccurrenceOf ("\r\n", false, false);
    return literal;
}

// The target has no extension and the source ends in .exe, so the names expected from them,
// previous-Kestrovane and failed-Kestrovane.exe, would show a mix-up of the two. The digest is 64
// hex digits, the length of a SHA-256.
kestrovane::Staged stagedIn (const juce::File& folder)
{
    kestrovane::Staged staged;
    staged.target = folder.getChildFile ("Kestrovane");
    staged.root = folder.getChildFile (".kestrovane-update-0123456789abcdef0123456789abcdef");
    staged.source = staged.root.getChildFile ("extracted/Kestrovane.exe");
    staged.sourceSha256 = juce::String::repeatedString ("ab", 32);
    return staged;
}

juce::File awkwardFolder (const juce::String& name)
{
    // With bin after it, the awkward name stands in the middle of the path, so a literal that
    // ended too early would lose visible text.
    return juce::File ("/opt").getChildFile (name).getChildFile ("bin");
}
} // namespace

TEST (PowerShellQuoting, DoublesEveryQuotePowerShellEndsAStringAt)
{
    struct Case
    {
        const char* what;
        juce::String text;
        juce::String quoted;
    };
    // juce::String's plain const char* constructor is meant for ASCII, so text with bytes above
    // 127 has to be marked as UTF-8.
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    const Case cases[] = {
        { "plain", "C:\\Program Files\\Kestrovane", "'C:\\Program Files\\Kestrovane'" },
        { "empty", "", "''" },
        { "ASCII quote", "it's", "'it''s'" },
        { "U+2018", utf8 ("a\xe2\x80\x98z"), utf8 ("'a\xe2\x80\x98\xe2\x80\x98z'") },
        { "U+2019", utf8 ("a\xe2\x80\x99z"), utf8 ("'a\xe2\x80\x99\xe2\x80\x99z'") },
        { "U+201A", utf8 ("a\xe2\x80\x9az"), utf8 ("'a\xe2\x80\x9a\xe2\x80\x9az'") },
        { "U+201B", utf8 ("a\xe2\x80\x9bz"), utf8 ("'a\xe2\x80\x9b\xe2\x80\x9bz'") },
        { "double quotes are plain", utf8 ("\"\xe2\x80\x9c\xe2\x80\x9d"), utf8 ("'\"\xe2\x80\x9c\xe2\x80\x9d'") },
        { "dollar and backtick are plain", "$env:x `n", "'$env:x `n'" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (kestrovane::quoteForPowerShell (c.text), c.quoted);
        // Reading the expected text back also checks the table and the reader against each other.
        const auto back = readPowerShellLiteral (c.quoted);
        EXPECT_TRUE (back.closed);
        EXPECT_EQ (back.value, c.text);
        EXPECT_EQ (back.rest, "");
    }
}

TEST (PowerShellScript, CarriesAwkwardFolderNamesUnchangedAndNothingElse)
{
    for (const auto& awkward : awkwardNames())
    {
        SCOPED_TRACE (awkward.what);
        const auto staged = stagedIn (awkwardFolder (awkward.name));
        const auto script = kestrovane::buildInstallScript (staged, 4242);
        const std::pair<const char*, juce::File> settings[] = {
            { "target", staged.target },
            { "source", staged.source },
            { "root", staged.root },
            { "backup", staged.root.getChildFile ("previous-Kestrovane") },
            { "partial", staged.root.getChildFile ("previous-Kestrovane.part") },
            { "failed", staged.root.getChildFile ("failed-Kestrovane.exe") },
            { "result", staged.root.getChildFile ("result.txt") },
            { "folder", staged.target.getParentDirectory() },
        };
        for (const auto& [name, file] : settings)
        {
            SCOPED_TRACE (name);
            const auto setting = powerShellSetting (script, name);
            ASSERT_TRUE (setting.has_value());
            EXPECT_TRUE (setting->closed);
            EXPECT_EQ (setting->value, file.getFullPathName());
            EXPECT_EQ (setting->rest, "") << "nothing of the name may follow its literal";
        }
    }
}

TEST (PowerShellScript, RunsAsTheEditorExpects)
{
    const auto staged = stagedIn (juce::File ("/opt/Kestrovane"));
    const auto script = kestrovane::buildInstallScript (staged, 4242);
    juce::StringArray lines;
    lines.addTokens (script, "\n", {});

    EXPECT_TRUE (script.startsWith ("$ErrorActionPreference = 'Stop'\r\n"));
    EXPECT_TRUE (script.endsWith ("\r\nexit (Invoke-KestrovaneUpdate)\r\n")) << "the body runs from the last line";
    // With each CR LF pair taken out, any LF still left had no CR before it.
    EXPECT_FALSE (script.replace ("\r\n", "").containsChar ('\n')) << "every line ends with CR LF";
    EXPECT_TRUE (script.contains ("$lockPath = $target + '.kestrovane-update-lock'"));
    EXPECT_TRUE (script.contains ("Get-Process -Id 4242\r\n"));
    EXPECT_FALSE (script.contains ("@PROCESS_ID@"));
    EXPECT_TRUE (script.contains ("$digest = '" + staged.sourceSha256 + "'"));

    // Paths are never read as wildcards, and nothing moves the executable away before its replacement
    // is in place.
    for (const auto* word :
         { " -Path ", "Start-Process", "Move-Item", "Copy-Item", "Rename-Item", "Invoke-Expression" })
        EXPECT_FALSE (script.contains (word)) << word;
    EXPECT_TRUE (script.contains ("Remove-Item -LiteralPath $lockPath -Force"));
    EXPECT_TRUE (script.contains ("Test-Path -LiteralPath"));
    EXPECT_TRUE (script.contains ("Get-FileHash -LiteralPath $source"));

    // The rollback is decided from what is on disk: whether the staged executable still has its name.
    // Without hard links the backup is a copy put in place by one rename.
    for (const auto* flag : { "$script:moved", "$script:installed", "$moved", "$installed" })
        EXPECT_FALSE (script.contains (flag)) << flag;
    for (const auto* step : { "if ((Test-Present $source) -and (Test-Present $target)) {",
                              "[System.IO.File]::Copy($target, $partial, $true)", "Move-Over $partial $backup",
                              "Move-Over $backup $target", "CreateHardLinkW($failed, $target," })
        EXPECT_TRUE (script.contains (step)) << step;

    // The order of the steps that the editor and the user rely on.
    const char* const steps[] = {
        "'started')",
        "Get-Process -Id",
        "$handle = $editor.Handle",
        "'ready')",
        "$editor.WaitForExit()",
        "'armed'",
        "[System.IO.FileMode]::CreateNew",
        "ReparsePoint",
        "Get-FileHash",
        "Keep-Backup\r\n",
        "Move-Over $source $target",
        "'Installed. Backup: ' + $backup",
        "Start-Executable $target $folder",
        "Undo-Swap\r\n",
        "'Kestrovane update failed: ' + $failure + \"`n\" + 'Recovery files: ' + $root",
        "[System.Windows.Forms.MessageBox]::Show($message, 'Kestrovane update')",
        "if ($null -ne $script:swapLock)",
    };
    // Each search starts where the last step was found, so a phrase that also occurs earlier does
    // no harm. A missing step gives -1 and fails, but jmax keeps from where it was, so the steps
    // after it are still checked. The CR LF in "Keep-Backup\r\n" and "Undo-Swap\r\n" restricts the
    // match to places where the name ends its line.
    auto from = 0;
    for (const auto* step : steps)
    {
        const auto at = script.indexOf (from, step);
        EXPECT_GT (at, 0) << step << " missing or out of order";
        from = juce::jmax (from, at);
    }
}

TEST (PowerShellScript, IsWrittenAsUtf16WithItsMark)
{
    // One character for each UTF-8 length from one to four bytes. U+1F600 less 0x10000 is 0xF600:
    // its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00, each stored low
    // byte first.
    const auto text = juce::String (juce::CharPointer_UTF8 ("a\xc3\xa9\xe2\x80\x99\xf0\x9f\x98\x80\r\n"));
    const auto bytes = kestrovane::encodePowerShellScript (text);
    const unsigned char expected[] = {
        0xFF, 0xFE, 'a', 0, 0xE9, 0, 0x19, 0x20, 0x3D, 0xD8, 0x00, 0xDE, '\r', 0, '\n', 0
    };
    // Must stop the test on a mismatch, since memcmp below reads 16 bytes from both sides. It also
    // rules out a terminating zero at the end.
    ASSERT_EQ (bytes.getSize(), sizeof (expected));
    EXPECT_EQ (std::memcmp (bytes.getData(), expected, sizeof (expected)), 0) << "U+1F600 as a surrogate pair";
}

TEST (PowerShellScript, RunsWithoutProfileOrPolicyPrompt)
{
    // The space in the folder name shows that the path stays one argument and gets no quotes of
    // its own.
    const auto script = juce::File ("/c/My Programs/.kestrovane-update-x/install.ps1");
    const juce::StringArray expected { "/c/Windows/System32/WindowsPowerShell/v1.0/powershell.exe",
                                       "-NoProfile",
                                       "-NonInteractive",
                                       "-ExecutionPolicy",
                                       "Bypass",
                                       "-File",
                                       "/c/My Programs/.kestrovane-update-x/install.ps1" };
    EXPECT_EQ (kestrovane::powerShellCommand (juce::File ("/c/Windows/System32"), script), expected);
}

TEST (ShellQuoting, TheShellReadsBackExactlyTheText)
{
    for (const auto& awkward : awkwardNames())
    {
        SCOPED_TRACE (awkward.what);
        const auto quoted = kestrovane::quoteForShell (awkward.name);
        const auto folder = juce::File::createTempFile ("quoting");
        ASSERT_TRUE (folder.createDirectory());
        const auto script = folder.getChildFile ("echo.sh");
        // The nullptr keeps the line endings as they are. By default JUCE would write CR LF, and
        // the shell would take the CR as part of the value. printf adds no newline, so the output
        // can be compared whole.
        ASSERT_TRUE (script.replaceWithText ("value=" + quoted + "\nprintf '%s' \"$value\"\n", false, false, nullptr));

        juce::ChildProcess shell;
        ASSERT_TRUE (shell.start (juce::StringArray { "/bin/sh", script.getFullPathName() }));
        EXPECT_EQ (juce::String::fromUTF8 (shell.readAllProcessOutput().toRawUTF8()), awkward.name);
        EXPECT_FALSE (folder.getChildFile ("injected").exists());
        folder.deleteRecursively();
    }
}

TEST (ShellScript, SetsItsValuesAndRunsFromTheLastLine)
{
    auto staged = stagedIn (awkwardFolder ("all at once"));
    const auto script = kestrovane::buildShellInstallScript (staged, { 4242, "987654" });
    EXPECT_TRUE (script.startsWith ("#!/bin/sh\n"));
    EXPECT_TRUE (script.endsWith ("\nkestrovane_update_main\n"));
    // The line breaks on both sides make each check cover a whole line, so nothing can follow the
    // value.
    EXPECT_TRUE (script.contains ("\ntarget=" + kestrovane::quoteForShell (staged.target.getFullPathName()) + "\n"));
    EXPECT_TRUE (script.contains ("\neditor_id=4242\neditor_start='987654'\n"));
    EXPECT_TRUE (script.contains ("\ndigest='" + staged.sourceSha256 + "'\n"));
    EXPECT_FALSE (script.contains ("\r"));
}
