/*
 * Builds the POSIX shell install script and runs it as a process detached from this one. The
 * script text is a block of quoted assignments followed by a fixed body that reads them, so a
 * variable renamed on one side must be renamed on the other. The editor's start time is read here
 * from the same /proc field as the body reads it, because the script compares the two as text.
 * HelperProcess then follows the child through waitpid: ended is set once the child is collected,
 * and from then on its id is not used for waiting or killing.
 */
#include "updater/InstallScriptPlatform.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. Passing it to posix_spawn gives the script this
// process's environment, with the PATH by which it finds sha256sum, zenity and the like.
extern char** environ;

namespace kestrovane
{
namespace
{
// The script proper. Everything runs from the call on its last line, so a file cut short does nothing.
// The values it needs are set above this text.
const char* const shellScriptBody = R"SH(lock="$target.kestrovane-update-lock"
partial="$backup.part"
locked=
failure=

# Sets state and start from /proc/ID/stat; false when there is no such process. The name field may hold
# anything, spaces and parentheses too, so the fields are counted from after its last ") ".
read_process() {
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$stat" ] || return 1
    set -f
    set -- ${stat##*) }
    set +f
    state=$1
    start=${20}
}

# The id names the editor while it has the editor's start time: a later process with the same id has
# another. An ended process that its parent has not collected yet counts as ended.
editor_running() {
    read_process "$editor_id" && [ "$start" = "$editor_start" ] && [ "$state" != Z ] && [ "$state" != X ]
}

take_lock() {
    [ ! -e "$lock" ] && [ ! -L "$lock" ] || return 1
    (set -C; : > "$lock") 2>/dev/null || return 1
    locked=1
}

# A lock that another run created is never deleted.
release_lock() {
    [ -z "$locked" ] || rm -f -- "$lock"
}

file_digest() {
    sum=$(sha256sum < "$1" 2>/dev/null) || return 1
    printf '%s' "${sum%% *}"
}

# Starts the program in the application's folder. The shell reports a file it cannot run by ending at
# once with 126 or 127; a program still running after a second, or ended otherwise, has started.
start_program() {
    (cd -- "$folder" || exit 127; exec "$1") < /dev/null > /dev/null 2>&1 &
    child=$!
    tries=0
    while [ "$tries" -lt 10 ]; do
        if ! read_process "$child" || [ "$state" = Z ]; then
            wait "$child"
            code=$?
            [ "$code" -ne 126 ] && [ "$code" -ne 127 ]
            return
        fi
        sleep 0.1
        tries=$((tries + 1))
    done
    return 0
}

rollback_problem() {
    failure="$failure; rollback: $1"
}

present() {
    [ -e "$1" ] || [ -L "$1" ]
}

# A second name of the executable in place, or where the file system has no hard links, a whole copy
# put in place by one rename. The backup name therefore never holds part of a file.
keep_backup() {
    ln -- "$target" "$backup" 2> /dev/null && return
    rm -f -- "$partial"
    cp -- "$target" "$partial" 2> /dev/null &&
        [ "$(file_digest "$partial")" = "$(file_digest "$target")" ] &&
        mv -f -- "$partial" "$backup" 2> /dev/null
}

# The failed executable kept beside the backup; losing this copy loses nothing that runs.
keep_failed() {
    ln -- "$target" "$failed" 2> /dev/null && return
    cp -- "$target" "$failed" 2> /dev/null
}

# Decided from what is on disk, never from how far the script thinks it got: a signal is handled only
# once the command it arrived during has ended, so that command may or may not have done its work. The
# staged executable leaves its name only by the rename that puts it in place, and the backup name only
# ever holds a whole executable, so neither executable ever loses its last name here.
roll_back() {
    rm -f -- "$partial"
    present "$backup" || return 0
    if present "$source" && present "$target"; then
        # Nothing was swapped: the backup is a spare of the executable still in place.
        [ "$target" -ef "$backup" ] || [ "$(file_digest "$target")" = "$(file_digest "$backup")" ] ||
            { rollback_problem "The previous executable changed; its backup was kept."; return; }
        rm -f -- "$backup"
    else
        present "$target" && ! [ "$target" -ef "$backup" ] &&
            { keep_failed || rollback_problem "Cannot keep the failed executable."; }
        # One rename, so the program is never missing.
        if ! mv -f -- "$backup" "$target" 2> /dev/null; then
            rollback_problem "Cannot restore the previous executable."
            return
        fi
    fi
    start_program "$target" || rollback_problem "Cannot start the previous executable."
}

show_message() {
    if command -v zenity > /dev/null 2>&1; then
        zenity --error --no-markup --title='Kestrovane update' --text="$1" < /dev/null > /dev/null 2>&1 &
    elif command -v xmessage > /dev/null 2>&1; then
        printf '%s\n' "$1" | xmessage -center -title 'Kestrovane update' -file - > /dev/null 2>&1 &
    fi
}

fail() {
    # Put back whole, whatever else arrives meanwhile.
    trap : HUP INT TERM
    failure=$1
    roll_back
    message="Kestrovane update failed: $failure
Recovery files: $root"
    printf '%s' "$message" > "$root/result.txt" 2> /dev/null
    show_message "$message"
    exit 1
}

kestrovane_update_main() {
    trap release_lock EXIT
    trap 'fail "The update was interrupted."' HUP INT TERM

    # The editor's proof that this script runs at all.
    printf 'started' > "$root/started" || exit 1
    editor_running || fail "Cannot find the editor's process."
    printf 'ready' > "$root/ready" || fail "Cannot write the ready file."
    while editor_running; do
        sleep 0.1
    done
    [ -e "$root/armed" ] || exit 0

    take_lock || fail "The update lock already exists: $lock"
    for path in "$target" "$source" "$root"; do
        [ ! -L "$path" ] || fail "A swap path is a reparse point."
    done
    [ "$(file_digest "$source")" = "$digest" ] ||
        fail "The staged executable no longer matches the verified update. Nothing was installed."

    keep_backup || fail "Cannot keep the previous executable as a backup."
    mv -f -- "$source" "$target" 2> /dev/null || fail "Cannot put the new executable in place."

    # From here a signal no longer takes the new version out: it may already run. Only its failing to
    # start does.
    trap : HUP INT TERM
    # Written before the new version starts; failing to write it is no reason to take a running new
    # version out again.
    printf 'Installed. Backup: %s' "$backup" > "$root/result.txt" 2> /dev/null
    start_program "$target" || fail "Cannot start the new executable."
    exit 0
}

kestrovane_update_main
)SH";

// Reads to the end instead of asking for the size first, as files under /proc report a size of 0.
// Gives nothing when the file cannot be opened, which for a stat file is the usual sign that no
// such process exists.
std::optional<std::string> readProcFile (const juce::String& path)
{
    // O_CLOEXEC keeps the descriptor out of a program that another thread starts during the read.
    const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read (fd, buffer, sizeof (buffer))) > 0;)
        text.append (buffer, (size_t) got);
    ::close (fd);
    return text;
}
} // namespace

juce::String quoteForShell (const juce::String& text)
{
    // A single-quoted shell word has no escape, so each quote closes the word, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s', which the shell joins back to it's.
    return "'" + text.replace ("'", "'\\''") + "'";
}

juce::String buildShellInstallScript (const Staged& staged, const EditorProcess& editor)
{
    const auto root = staged.root.getFullPathName();
    juce::String text;
    // Writes one assignment such as root='/tmp/a b'. The quoting keeps spaces, dollar signs and
    // line breaks in a path from being read as shell code.
    const auto set = [&text] (const char* name, const juce::String& value) {
        text << name << "=" << quoteForShell (value) << "\n";
    };
    text << "#!/bin/sh\n"
         << "# Kestrovane update helper: puts the new executable in place once the editor has ended, if the\n"
         << "# editor armed it, and puts the previous one back when anything fails.\n";
    // The body derives its lock path from target and its partial copy from backup. The lock's
    // suffix there has to stay equal to the one in installLockFor, or a leftover lock would go
    // unnoticed until the editor had quit.
    set ("target", staged.target.getFullPathName());
    // The body moves source onto target with mv, which is a single rename only while both lie on
    // one file system.
    set ("source", staged.source.getFullPathName());
    set ("root", root);
    set ("backup", staged.root.getChildFile ("previous-" + staged.target.getFileName()).getFullPathName());
    set ("failed", staged.root.getChildFile ("failed-Kestrovane.exe").getFullPathName());
    set ("folder", staged.target.getParentDirectory().getFullPathName());
    // sha256sum prints lower-case hex and the script compares strings exactly, so an upper-case
    // digest would fail a matching file.
    set ("digest", staged.sourceSha256.toLowerCase());
    // A plain number, so it needs no quoting; the body puts it into the /proc path.
    text << "editor_id=" << juce::String (editor.id) << "\n";
    set ("editor_start", editor.startTime);
    return text + shellScriptBody;
}

// Without a readable /proc entry the start time stays empty. The script's editor_running then
// finds no match, so it fails before writing "ready" and launchInstallHelper reports the failure.
EditorProcess currentEditorProcess()
{
    const auto id = (juce::int64)::getpid();
    return installer::describeProcess (id).value_or (EditorProcess { id, {} });
}
} // namespace kestrovane

namespace kestrovane::installer
{
Script scriptFor (const Staged& staged, const EditorProcess& editor)
{
    const auto text = buildShellInstallScript (staged, editor);
    // The length is counted in UTF-8 bytes, not characters: an é in a path is one character but
    // two bytes, and a character count would cut off the end of the script, where its only call
    // stands.
    return { "install.sh", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()) };
}

juce::StringArray commandFor (const juce::File& script)
{
    // Handing the file to the shell as an argument means it needs no execute permission. The shell
    // is named by its full path because posix_spawn does not search PATH.
    return { "/bin/sh", script.getFullPathName() };
}

std::optional<EditorProcess> describeProcess (juce::int64 id)
{
    const auto stat = readProcFile ("/proc/" + juce::String (id) + "/stat");
    if (!stat)
        return std::nullopt;
    // Fields after the name, which ends at the last ") ": the state is the first, the start time the 20th.
    const auto end = stat->rfind (") ");
    if (end == std::string::npos)
        return std::nullopt;
    juce::StringArray fields;
    // For "42 (a) b) S 1 42 ..." the cut falls after "b) ", so field 0 is S and field 1 is 1.
    // Index 19 here is the script's ${20}, since the shell counts its parameters from 1. The
    // newline is a separator too, so it does not stick to the last field.
    fields.addTokens (juce::String (stat->substr (end + 2)), " \n", {});
    if (fields.size() < 20)
        return std::nullopt;
    return EditorProcess { id, fields[19] };
}

bool isLink (const juce::File& file)
{
    struct stat info;
    // lstat looks at the entry itself where stat would follow it, so a link with a missing target
    // is still found. A path that does not exist gives false. Only the last part of the path is
    // judged, not links among its parent folders.
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

std::unique_ptr<HelperProcess> HelperProcess::start (const juce::StringArray& command, const juce::File& folder)
{
    if (command.isEmpty())
        return nullptr;
    std::vector<std::string> words;
    for (const auto& word : command)
        words.push_back (word.toStdString());
    // argv points into the strings in words, so words must be complete first: growing the vector
    // could move short strings and leave pointers to their old place.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    // posix_spawn finds the end of the arguments by this null.
    argv.push_back (nullptr);
    const auto where = folder.getFullPathName().toStdString();

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init (&actions);
    posix_spawnattr_init (&attributes);
    // Nothing of the editor reaches the script: no terminal, no open file (a listening socket or a lock
    // would outlive the editor), no blocked or ignored signal.
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    // The actions run in the child in the order they are added: output goes to the null device
    // first, then descriptor 2 becomes a copy of it, and only then is everything from 3 upwards
    // closed.
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);
    posix_spawn_file_actions_addchdir_np (&actions, where.c_str());
    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    // The system does not let a program change what these two signals do, so they are left out of
    // the set to be reset.
    sigdelset (&all, SIGKILL);
    sigdelset (&all, SIGSTOP);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &all);
    // The mask and the default set above take effect only through their flags. POSIX_SPAWN_SETSID
    // makes the script the leader of a new session and process group whose id equals its own,
    // which terminate relies on to reach the whole group.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Unlike fork and exec, posix_spawn reports a program that could not be executed.
    pid_t pid = 0;
    // The error comes back as the result. On success pid names a child that stays a zombie after
    // its end until waitpid collects it.
    const auto result = ::posix_spawn (&pid, argv[0], &actions, &attributes, argv.data(), environ);
    // Both are released before the result is looked at, so the failure path frees them as well.
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    if (result != 0)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<HelperProcess> (new HelperProcess (pid));
}

HelperProcess::~HelperProcess() = default;

bool HelperProcess::isRunning()
{
    // Once the child is collected its id is free for reuse, so waitpid must not be asked about it
    // again.
    if (ended)
        return false;
    int status = 0;
    const auto result = ::waitpid ((pid_t) id, &status, WNOHANG);
    // 0 means the child has not changed state. An interrupted call says nothing about it, so it
    // counts as running and the next call asks again.
    if (result == 0 || (result < 0 && errno == EINTR))
        return true;
    ended = true; // collected now, or by someone else
    // On an error such as ECHILD there is no status to read, and exitCode keeps its -1.
    if (result > 0)
        collected (status);
    return false;
}

void HelperProcess::collected (int status)
{
    // A script that ends with exit 1 gives 1; one ended by SIGKILL has no exit code and gives -1.
    exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

bool HelperProcess::waitForExit (int milliseconds)
{
    // The child is asked before the clock, so 0 milliseconds still gives one true answer. With 50,
    // it is polled about every 5 ms, roughly ten times.
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (isRunning())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

void HelperProcess::terminate()
{
    // After collection the id may belong to an unrelated process, which the signals below would
    // then hit.
    if (ended)
        return;
    // The script leads its own process group; its waits and whatever it started go with it. Until it is
    // collected below, the id cannot name another process.
    ::kill (-(pid_t) id, SIGKILL);
    ::kill ((pid_t) id, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait is short, and it is repeated when a signal
    // interrupts it. The script's EXIT trap does not run either; no lock is left by that while the
    // watched editor lives, as the script takes its lock only after the editor has ended.
    int status = 0;
    while (::waitpid ((pid_t) id, &status, 0) < 0 && errno == EINTR)
    {}
    ended = true;
    collected (status);
}
} // namespace kestrovane::installer
