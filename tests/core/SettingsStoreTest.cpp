/*
 * Checks a registry-style settings store that keeps its values as tagged text in INI files. Tests
 * work through DualRegistryKey or directly through platform::SettingsKey: a key is opened, changes
 * are collected in it, and flush or Close commits them. A commit merges the pending changes into
 * what the file holds at that moment, which the tests with a second key, a second program or a
 * failed write depend on. To see what reached the file, a test opens a key again or compares the
 * bytes. Forked child processes supply the failing writes and the writers that run side by side.
 */
#include "common/TempDir.h"
#include "core/DualRegistryKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::SettingsError::kCantWrite;
using platform::SettingsError::kNotFound;
using platform::SettingsValue;

namespace {
// The last two parts of this path choose the file: a folder below config and an .ini file in it.
// The leading "Software" does not show in the file's path.
const QString kKey = QStringLiteral("Software\\Kerbo Systems\\Pixalto Velmora");
}

TEST(SettingsStore, TypedValuesRoundTrip)
{
    TempHome home;
    // Holds characters with a meaning in INI text or in escapes: semicolon, comma, quotes,
    // percent, both slashes, brackets and a line break, plus letters outside ASCII.
    const QString odd = QString::fromUtf8("a;b, c = \"d\" % / \\ ünï\ncode [x]");
    {
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, kKey);
        ASSERT_TRUE(key.HasWriteKey());
        EXPECT_EQ(key.SetDword("Number", 0xFFFFFFFFu), 0);
        EXPECT_EQ(key.SetString("Text", odd), 0);
        EXPECT_EQ(key.SetString("Empty", ""), 0);
        // The length is given because the data starts with a zero byte, where a plain C string
        // would already end.
        EXPECT_EQ(key.SetBinary("Blob", QByteArray("\0\x01\xFF", 3)), 0);
        // Entries are joined with semicolons in the file, so the semicolon inside the first path
        // has to be escaped or the list would come back with three entries.
        EXPECT_EQ(key.SetMultiString("List", {"/p/a;b.vmpx", "/p/c,d.vmpx"}), 0);
        // Both slashes belong to the name here. Unescaped, they would turn the value into one of a
        // nested group.
        EXPECT_EQ(key.SetString("Odd/Name\\Here", "v"), 0);
        EXPECT_EQ(key.Close(), 0);
    }
    EXPECT_TRUE(QFileInfo(home.file("config/Kerbo Systems/Pixalto Velmora.ini")).isFile());

    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kKey);
    EXPECT_EQ(key.QueryDword("Number", 1), 0xFFFFFFFFu);
    EXPECT_EQ(key.QueryString("Text").value_or("?"), odd);
    EXPECT_EQ(key.QueryString("Empty").value_or("?"), "");
    QByteArray blob;
    EXPECT_EQ(key.QueryValue("Blob", &blob), 0);
    EXPECT_EQ(blob, QByteArray("\0\x01\xFF", 3));
    QStringList list;
    EXPECT_EQ(key.QueryMultiString("List", &list), 0);
    EXPECT_EQ(list, (QStringList{"/p/a;b.vmpx", "/p/c,d.vmpx"}));
    EXPECT_EQ(key.QueryString("Odd/Name\\Here").value_or("?"), "v");
}

// The settings name the user's folders, files and recovery copies: only the
// user reads them, also when an older build left the file readable to all.
TEST(SettingsStore, TheFileIsPrivateToTheUser)
{
    TempHome home;
    const QString file = home.file("config/Kerbo Systems/Pixalto Velmora.ini");
    // A failed stat gives 0777, so a missing file cannot pass for a private one.
    const auto modeOf = [&file] {
        struct stat s {};
        return ::stat(QFile::encodeName(file).constData(), &s) == 0 ? (s.st_mode & 0777) : 0777u;
    };
    // Under this mask a file created in the ordinary way gets 0644, so a result of 0600 has to
    // come from the store itself. The mask belongs to the whole process and is therefore put back
    // at the end.
    const mode_t before = ::umask(022);
    // The first round creates the file. The second rewrites one that the chmod below has opened to
    // 0644, and must bring it back to 0600.
    for (const char* value : {"first", "second"}) {
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, kKey);
        ASSERT_TRUE(key.HasWriteKey());
        EXPECT_EQ(key.SetString("LastFolder", value), 0);
        EXPECT_EQ(key.Close(), 0);
        EXPECT_EQ(modeOf(), 0600u) << value;
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    }
    ::umask(before);
}

TEST(SettingsStore, QueriesFollowTheClassicRules)
{
    TempHome home;
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kKey);
    key.SetString("Short", "a");          // 4 bytes with its terminator
    key.SetString("Long", "abcdef");
    key.SetMultiString("NoEntries", {});

    EXPECT_EQ(key.QueryDword("Missing", 42), 42u);
    // The text "a" is the bytes 61 00 00 00 in UTF-16 with its terminator, which read as a
    // little-endian number give 0x61.
    EXPECT_EQ(key.QueryDword("Short", 42), 0x61u);   // read as its bytes
    EXPECT_EQ(key.QueryDword("Long", 42), 42u);      // does not fit four bytes
    EXPECT_FALSE(key.QueryString("Missing"));

    qint64 size = -1;
    // With a null buffer the call reports only the size, in bytes: (6 + 1) * 2 = 14.
    EXPECT_EQ(key.QueryValue("Long", nullptr, &size), 0);
    EXPECT_EQ(size, 14); // six UTF-16 characters and the terminator
    EXPECT_EQ(key.QueryValue("Missing", nullptr, &size), kNotFound);

    // In raw form an empty list is one zero byte, not an empty array. Read as a list it gives no
    // entries, and the "stale" one held before the call is cleared.
    QByteArray raw;
    key.QueryValue("NoEntries", &raw);
    EXPECT_EQ(raw, QByteArray(1, '\0'));
    QStringList list{"stale"};
    EXPECT_EQ(key.QueryMultiString("NoEntries", &list), 0);
    EXPECT_TRUE(list.isEmpty());

    QStringList subkeys;
    EXPECT_EQ(key.EnumSubKeys(&subkeys), 0);
    EXPECT_TRUE(subkeys.isEmpty());
    DualRegistryKey child;
    child.OpenSubKey(key, "Plugins\\Cache");
    EXPECT_EQ(child.SetDword("Count", 3), 0);
    child.Close();
    key.Close();
    // Opened again after the child has committed, so the new group is read from the file. The
    // listing goes one level deep: it gives "Plugins", not "Plugins\\Cache".
    key.Open(HKEY_CURRENT_USER, kKey);
    key.EnumSubKeys(&subkeys);
    EXPECT_EQ(subkeys, QStringList{"Plugins"});
    EXPECT_FALSE(key.QueryString("Count")); // the child's value stays in the child
}

TEST(SettingsStore, QueryStringReadsNumbersAsDecimalText)
{
    TempHome home;
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kKey);
    key.SetDword("Zero", 0);
    key.SetDword("Rate", 30);
    key.SetDword("Max", 0xFFFFFFFFu);
    key.SetBinary("Blob", QByteArray("\x01\x02", 2));
    key.SetMultiString("List", {"a", "b"});
    // A number turns into unsigned decimal text, so 0xFFFFFFFF reads 4294967295 and not -1.
    // nullopt marks a value that exists but has a type with no text form.
    struct Case {
        const char* name;
        std::optional<QString> expected;
    } const cases[] = {
        {"Zero", QStringLiteral("0")},
        {"Rate", QStringLiteral("30")},
        {"Max", QStringLiteral("4294967295")},
        {"Blob", std::nullopt},
        {"List", std::nullopt},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases)
            EXPECT_EQ(key.QueryString(c.name), c.expected) << c.name << " pass " << pass;
        // The same after the values have been through the file.
        key.Close();
        key.Open(HKEY_CURRENT_USER, kKey);
    }
}

TEST(SettingsStore, UnwritableStoreReportsInsteadOfPretending)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes through read-only folders";
    TempHome home;
    ASSERT_TRUE(QDir().mkpath(home.file("config/Kerbo Systems")));
    ASSERT_EQ(chmod(QFile::encodeName(home.file("config/Kerbo Systems")).constData(), 0500), 0);
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kKey);
    // The missing permission already shows after Open, before a value is set, and a caller that
    // writes regardless gets an error code.
    EXPECT_FALSE(key.HasWriteKey());
    EXPECT_EQ(key.SetDword("X", 1), kCantWrite);
    chmod(QFile::encodeName(home.file("config/Kerbo Systems")).constData(), 0700);
}

TEST(SettingsStore, FileInTheWayMeansNoWriteKey)
{
    // Works as root too: a file where the maker's folder should be.
    TempHome home;
    ASSERT_TRUE(writeTestFile(home.file("config/Kerbo Systems"), "not a folder"));
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kKey);
    EXPECT_FALSE(key.HasWriteKey());
    EXPECT_EQ(key.SetDword("X", 1), kCantWrite);
    // Without a file to read, a query falls back to the caller's default, and Close has nothing to
    // commit, so it reports no error.
    EXPECT_EQ(key.QueryDword("X", 9), 9u);
    EXPECT_EQ(key.Close(), 0);
}

TEST(SettingsStore, MachineRootIsReadOnly)
{
    TempHome home;
    // Written by hand because the store refuses to write below the machine root. The value stands
    // above any section header and still counts as a value of the key itself.
    ASSERT_TRUE(writeTestFile(home.file("etc-xdg/Kerbo Systems/Burner.ini"), "Installed=\"dword:1\"\n"));
    DualRegistryKey key;
    EXPECT_EQ(key.OpenReadOnly(HKEY_LOCAL_MACHINE, "Software\\Kerbo Systems\\Burner"), 0);
    EXPECT_EQ(key.QueryDword("Installed", 0), 1u);
    EXPECT_EQ(key.SetDword("Installed", 2), kCantWrite);
    // Plain Open asks for writing too, yet on this root it ends with a read key alone, so callers
    // have to ask HasWriteKey before they rely on a write.
    DualRegistryKey open;
    open.Open(HKEY_LOCAL_MACHINE, "Software\\Kerbo Systems\\Burner");
    EXPECT_FALSE(open.HasWriteKey());
    EXPECT_TRUE(open.HasReadKey());
}

TEST(SettingsStore, WritesOfAnotherProgramSurvive)
{
    TempHome home;
    const QString file = home.file("config/Kerbo Systems/Pixalto Velmora.ini");
    DualRegistryKey editor;
    editor.Open(HKEY_CURRENT_USER, kKey);
    editor.SetDword("EditorValue", 1);

    // Meanwhile the recorder writes its own value to the same file.
    ASSERT_TRUE(writeTestFile(file, "[General]\nScreenCaptureFrameRate=\"dword:30\"\n"));
    // EditorValue was only pending until now. Close has to take in the file's present content and
    // add to it; writing out what the key read at Open would drop the recorder's value.
    EXPECT_EQ(editor.Close(), 0);

    DualRegistryKey reader;
    reader.Open(HKEY_CURRENT_USER, kKey);
    EXPECT_EQ(reader.QueryDword("EditorValue", 0), 1u);
    EXPECT_EQ(reader.QueryDword("ScreenCaptureFrameRate", 0), 30u);
    // Nothing but the file itself is left behind (the write went through a
    // temporary file and a rename).
    const QStringList entries = QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    // Hidden files are in the listing too, so a leftover temporary file whose name starts with a
    // dot would show up.
    EXPECT_EQ(entries, QStringList{"Pixalto Velmora.ini"});
}

TEST(SettingsStore, UnsafeKeyPathsAreRefused)
{
    TempHome home;
    // A ".." part could lead out of the settings folder, and an empty path names no file. Such a
    // path opens neither for writing nor for reading.
    for (const char* bad : {"Software\\..\\..\\etc", "Software\\Kerbo Systems\\..", ""}) {
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, QString::fromLatin1(bad));
        EXPECT_FALSE(key.HasWriteKey()) << bad;
        EXPECT_FALSE(key.HasReadKey()) << bad;
    }
}

namespace {

// A child process running work; finish() hands back what it returned, or
// nothing when it did not finish.  Lets a test make writes really fail (a
// file-size limit, a folder it cannot write) with no root or mount.
struct Child {
    // Stays at -1 when the pipe or the fork fails; finish() then returns nothing instead of
    // waiting.
    pid_t pid = -1;
    int output = -1;

    explicit Child(const std::function<QByteArray()>& work)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            ::close(fds[0]);
            // The work runs in a forked copy of the process, so a changed limit, user id or signal
            // handler does not touch the test run. Its returned bytes travel back through the
            // pipe.
            const QByteArray out = work();
            const char* at = out.constData();
            // A write to a pipe may take fewer bytes than asked for, so the loop moves on by what
            // was taken until nothing is left.
            for (ssize_t left = out.size(), n; left > 0; left -= n, at += n)
                if ((n = ::write(fds[1], at, size_t(left))) <= 0)
                    break;
            // Unlike exit, _exit runs no exit handlers or static destructors and does not flush
            // stdio buffers copied from the parent, which would print its output twice.
            _exit(0);
        }
        ::close(fds[1]);
        // The parent's write end is closed by now. While a copy of it stays open, the reads in
        // finish() never reach the end of the output. Closing it here also keeps a Child started
        // later from inheriting it.
        output = fds[0];
    }

    // Call it once, as it closes the pipe and collects the process. It reads to the end before it
    // waits: a child with more output than the pipe holds would block in write and never exit if
    // the parent waited first.
    std::optional<QByteArray> finish()
    {
        if (pid <= 0)
            return std::nullopt;
        QByteArray in;
        char buffer[4096];
        for (ssize_t n; (n = ::read(output, buffer, sizeof buffer)) > 0;)
            in.append(buffer, n);
        ::close(output);
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal or with another exit code counts as not finished, even if some
        // bytes arrived.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return std::nullopt;
        return in;
    }
};

// Starts the work and waits for it at once. Two processes that must run side by side need Child
// objects of their own, finished later.
std::optional<QByteArray> inChild(const std::function<QByteArray()>& work)
{
    return Child(work).finish();
}

// An unreadable file and an empty one both give an empty array, so a test that compares contents
// must first make sure there are some.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file itself is part of the list, so a folder without leftovers gives exactly one name.
QStringList filesBeside(const QString& path)
{
    return QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

// Settings bigger than the disk takes, or a folder that became read-only:
// the old file stays byte for byte, the failure reaches the caller with its
// reason, and the changes stay pending so a later flush still writes them.
TEST(SettingsStore, AFailedWriteKeepsTheOldFileAndSaysSo)
{
    enum class Failure { FileSizeLimit, ReadOnlyFolder };
    struct Case {
        Failure failure;
        const char* name;
        const char* why;
    };
    // The last column is a piece of the system's error text. The first letter of "Permission" is
    // left out so that its case does not matter.
    const Case cases[] = {
        {Failure::FileSizeLimit, "full disk", "too large"},
        {Failure::ReadOnlyFolder, "read-only folder", "ermission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        // Nobody may pass through the test's home when the child gives up root.
        chmod(QFile::encodeName(home.path()).constData(), 0755);
        const QString file = home.file("config/Kerbo Systems/Pixalto Velmora.ini");
        {
            DualRegistryKey key;
            key.Open(HKEY_CURRENT_USER, kKey);
            key.SetString("Kept", "the user's settings");
            key.SetDword("Count", 7);
            ASSERT_EQ(key.Close(), 0);
        }
        const QString folder = QFileInfo(file).absolutePath();
        chmod(QFile::encodeName(home.file("config")).constData(), 0755);
        chmod(QFile::encodeName(folder).constData(), 0777);
        // The file stays writable for everyone, so the refusal in the read-only case has to come
        // from the folder, where no new file can be created.
        chmod(QFile::encodeName(file).constData(), 0666);
        const QByteArray before = bytesOf(file);
        // Empty bytes would also come from an unreadable file, and two failed reads would compare
        // as "same" further down.
        ASSERT_FALSE(before.isEmpty());

        // The report has one line each for the result of flush, the error text and whether the
        // file is unchanged; the size-limit case adds the result of a second flush. The parent
        // does the checking, because a failed expectation inside the child would not reach the
        // test's result.
        const std::optional<QByteArray> report = inChild([&]() -> QByteArray {
            // Opened before the limit or the folder mode changes, so opening succeeds and the
            // failure falls on the flush.
            auto key = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser, kKey, true);
            if (!key)
                return "no key";
            // Tracks whether the failure could be set up. If not, the report carries -1 in place
            // of a result from flush.
            bool ready = true;
            if (c.failure == Failure::FileSizeLimit) {
                // Past the limit a write fails with EFBIG instead of killing
                // the process; only the soft limit, so it can be lifted.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit r{};
                ready = getrlimit(RLIMIT_FSIZE, &r) == 0;
                const rlim_t hard = r.rlim_max;
                // The 3000 characters of "Big" cannot fit into 1000 bytes, so the flush must fail.
                // The limit applies to files, so the report still gets through the pipe.
                r.rlim_cur = 1000;
                ready = ready && setrlimit(RLIMIT_FSIZE, &r) == 0;
                key->setValue("Big", SettingsValue::fromString(QString(3000, u'x')));
                key->setValue("Kept", SettingsValue::fromString("changed"));
                const long failed = ready ? key->flush() : -1;
                QByteArray out = QByteArray::number(failed) + '\n' + key->lastError().toUtf8() + '\n'
                    + (bytesOf(file) == before ? "same" : "differs") + '\n';
                r.rlim_cur = hard;
                setrlimit(RLIMIT_FSIZE, &r);
                out += QByteArray::number(key->flush()) + '\n';
                return out;
            }
            // The order matters: once root is given up, the process could no longer change the
            // mode of a folder it does not own. For the same reason the group id is changed before
            // the user id, as that needs root as well.
            ready = chmod(QFile::encodeName(folder).constData(), 0555) == 0;
            // Root writes anywhere; the child gives that up for good.
            if (ready && geteuid() == 0)
                ready = setgid(65534) == 0 && setuid(65534) == 0;
            key->setValue("Kept", SettingsValue::fromString("changed"));
            const long failed = ready ? key->flush() : -1;
            return QByteArray::number(failed) + '\n' + key->lastError().toUtf8() + '\n'
                + (bytesOf(file) == before ? "same" : "differs") + '\n';
        });
        // The child's chmod changed the real folder, not a copy, so the parent has to undo it.
        chmod(QFile::encodeName(folder).constData(), 0700);
        ASSERT_TRUE(report.has_value());
        const QList<QByteArray> lines = report->split('\n');
        // An answer such as "no key" splits into a single piece and stops here with its text
        // shown, before the indexes below run past the end.
        ASSERT_GE(lines.size(), 3) << report->constData();
        EXPECT_EQ(lines[0].toLong(), kCantWrite) << report->constData();
        EXPECT_TRUE(lines[1].contains(c.why)) << lines[1].constData();
        EXPECT_TRUE(lines[1].contains("Pixalto Velmora.ini")) << lines[1].constData();
        EXPECT_EQ(lines[2], "same");
        if (c.failure == Failure::FileSizeLimit) {
            // Once the disk has room the pending changes are written after all.
            ASSERT_GE(lines.size(), 4);
            EXPECT_EQ(lines[3].toLong(), 0);
            DualRegistryKey key;
            key.Open(HKEY_CURRENT_USER, kKey);
            EXPECT_EQ(key.QueryString("Big").value_or("?").size(), 3000);
            EXPECT_EQ(key.QueryString("Kept").value_or("?"), "changed");
            EXPECT_EQ(key.QueryDword("Count", 0), 7u);
        } else {
            // The pending change ended with the child process, so the old bytes are still there
            // even though the folder is writable again.
            EXPECT_EQ(bytesOf(file), before);
        }
        // Holds after a failed flush as well: its temporary file must not stay behind.
        EXPECT_EQ(filesBeside(file), QStringList{"Pixalto Velmora.ini"});
    }
}

// The editor and the recorder write one file; each flush merges into what
// the other wrote, so no value of either is lost however the writes meet.
TEST(SettingsStore, TwoProgramsWritingOneFileKeepEachOthersValues)
{
    TempHome home;
    constexpr int kRounds = 40;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    // Makes the work for one process. The prefix names its values and its group, so the two
    // processes never write the same name. It is captured by value because this call has returned
    // by the time the work runs.
    auto writer = [&](const char* prefix) {
        return [&go, prefix]() -> QByteArray {
            char start = 0;
            if (::read(go[0], &start, 1) != 1)
                return "no start";
            int failures = 0;
            for (int i = 0; i < kRounds; ++i) {
                DualRegistryKey key;
                key.Open(HKEY_CURRENT_USER, kKey);
                key.SetDword(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i), std::uint32_t(i));
                // Opened while the number set above is still pending in key. Each round thus
                // commits twice to the one file, first the child key and then its parent, and the
                // second commit must keep what the first wrote.
                DualRegistryKey child;
                child.OpenSubKey(key, QLatin1String(prefix));
                child.SetString("Last", QString::number(i));
                // Close gives 0 on success, so this counts failed commits. A report of "0" means
                // that all 80 of this process, two in each of 40 rounds, went through.
                failures += child.Close() != 0;
                failures += key.Close() != 0;
            }
            return QByteArray::number(failures);
        };
    };
    // Both wait on the pipe until the parent lets them go together.
    Child editor(writer("Editor"));
    Child recorder(writer("Recorder"));
    // One byte for each process: each reads a single byte, so neither can take the other's start
    // signal.
    const char both[2] = {1, 1};
    EXPECT_EQ(::write(go[1], both, 2), 2);
    ASSERT_EQ(editor.finish().value_or("did not run"), "0");
    ASSERT_EQ(recorder.finish().value_or("did not run"), "0");
    ::close(go[0]);
    ::close(go[1]);

    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kKey);
    for (int i = 0; i < kRounds; ++i) {
        // The default 999 lies outside 0 to 39, so a lost value cannot pass for a right one.
        EXPECT_EQ(key.QueryDword(QStringLiteral("Editor%1").arg(i), 999), std::uint32_t(i));
        EXPECT_EQ(key.QueryDword(QStringLiteral("Recorder%1").arg(i), 999), std::uint32_t(i));
    }
    QStringList groups;
    key.EnumSubKeys(&groups);
    EXPECT_EQ(groups, (QStringList{"Editor", "Recorder"}));
    const QString file = home.file("config/Kerbo Systems/Pixalto Velmora.ini");
    EXPECT_EQ(filesBeside(file), QStringList{"Pixalto Velmora.ini"});
}

// Two keys of one program on the same file, each flushed with what it read
// before the other wrote.
TEST(SettingsStore, TwoKeysOfOneProgramKeepEachOthersValues)
{
    TempHome home;
    DualRegistryKey first, second;
    first.Open(HKEY_CURRENT_USER, kKey);
    second.Open(HKEY_CURRENT_USER, kKey);
    first.SetDword("First", 1);
    second.SetDword("Second", 2);
    EXPECT_EQ(first.Close(), 0);
    EXPECT_EQ(second.Close(), 0);
    // A deletion reaches the file without taking the other's values along.
    first.Open(HKEY_CURRENT_USER, kKey);
    second.Open(HKEY_CURRENT_USER, kKey);
    EXPECT_EQ(second.DeleteValue("Second"), 0);
    first.SetDword("Third", 3);
    // The deletion is committed first, while the other key still holds "Second" from its Open.
    // That key may then add only its own change, or the deleted value would come back.
    EXPECT_EQ(second.Close(), 0);
    EXPECT_EQ(first.Close(), 0);

    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kKey);
    EXPECT_EQ(key.QueryDword("First", 0), 1u);
    EXPECT_FALSE(key.Query("Second"));
    EXPECT_EQ(key.QueryDword("Third", 0), 3u);
}

// Settings files written by earlier builds (through QSettings, with the same
// tagged values) read back value for value, and a rewrite changes only what
// was set: the text is what QSettings itself would have written.
TEST(SettingsStore, FilesOfEarlierBuildsReadBackIdentically)
{
    TempHome home;
    const QString file = home.file("config/Kerbo Systems/Pixalto Velmora.ini");
    const QString odd = QString::fromUtf8("a;b, c = \"d\" % / \\ ünï\ncode [x] @ 😀");
    // As the earlier store wrote them: names with %, / and \ escaped, values tagged.
    const std::pair<const char*, QString> written[] = {
        {"Number", "dword:4294967295"},
        {"Text", "sz:" + odd},
        {"Empty", "sz:"},
        {"Blob", "hex:0001ff"},
        {"List", "list:/p/a%3Bb.vmpx;/p/c,d.vmpx"},
        {"Odd%2FName%5CHere", "sz:v"},
        {"%", "sz:unnamed"},
        {"Plugins/Cache/Count", "dword:3"},
        {"General/Window", "sz:left"},
        {"Bare", "handwritten"},
    };
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        // QSettings writes this file itself, so the input does not depend on the store under test.
        // It takes a slash in a name as a group separator: "Plugins/Cache/Count" is nested two
        // groups deep, while %2F stays part of a name.
        QSettings old(file, QSettings::IniFormat);
        for (const auto& [name, value] : written)
            old.setValue(QLatin1String(name), value);
        old.sync();
        ASSERT_EQ(old.status(), QSettings::NoError);
    }
    const QString copy = home.file("reference.ini");
    // Copied before the store touches the file, so that both get the same single change from the
    // same starting text.
    ASSERT_TRUE(QFile::copy(file, copy));

    {
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, kKey);
        EXPECT_EQ(key.QueryDword("Number", 1), 0xFFFFFFFFu);
        EXPECT_EQ(key.QueryString("Text").value_or("?"), odd);
        EXPECT_EQ(key.QueryString("Empty").value_or("?"), "");
        QByteArray blob;
        EXPECT_EQ(key.QueryValue("Blob", &blob), 0);
        EXPECT_EQ(blob, QByteArray("\0\x01\xFF", 3));
        QStringList list;
        EXPECT_EQ(key.QueryMultiString("List", &list), 0);
        EXPECT_EQ(list, (QStringList{"/p/a;b.vmpx", "/p/c,d.vmpx"}));
        EXPECT_EQ(key.QueryString("Odd/Name\\Here").value_or("?"), "v");
        // A lone % in the file is the value with the empty name.
        EXPECT_EQ(key.QueryString("").value_or("?"), "unnamed");
        // Text without a type tag, as someone might type it into the file, reads as a plain
        // string.
        EXPECT_EQ(key.QueryString("Bare").value_or("?"), "handwritten");
        QStringList groups;
        key.EnumSubKeys(&groups);
        // INI text keeps top-level values in a section called General, so a real group of that
        // name must stay apart from them. The top-level values add no group to this list.
        EXPECT_EQ(groups, (QStringList{"General", "Plugins"}));
        DualRegistryKey cache;
        cache.OpenSubKey(key, "Plugins\\Cache");
        EXPECT_EQ(cache.QueryDword("Count", 0), 3u);
        EXPECT_EQ(key.SetDword("Number", 5), 0);
        EXPECT_EQ(key.Close(), 0);
    }
    {
        // QSettings makes the same edit on the copy, and its output is the text expected from the
        // store, down to order and escapes.
        QSettings reference(copy, QSettings::IniFormat);
        reference.setValue("Number", "dword:5");
        reference.sync();
    }
    EXPECT_EQ(QString::fromUtf8(bytesOf(file)), QString::fromUtf8(bytesOf(copy)));
}

TEST(SettingsStore, ATreeOfChildKeysIsOneCommit)
{
    TempHome home;
    const QString list = QStringLiteral("Software\\Kerbo Systems\\Pixalto Velmora\\RecentLUTs");
    // Opened on the parent of the entries, so that changes to several children collect in one key
    // and go out with one flush.
    auto key = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser, list, true);
    ASSERT_TRUE(key);
    for (const char* child : {"LUTFile0", "LUTFile1"})
        ASSERT_EQ(key->setChildValue(QString::fromLatin1(child), QStringLiteral("filename"),
                                     platform::SettingsValue::fromString(QStringLiteral("/a/") + child)),
                  0);
    // Nothing reaches the file before the one flush.
    auto before = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser, list, false);
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->subKeys().isEmpty());
    ASSERT_EQ(key->flush(), 0);
    auto after = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser, list, false);
    EXPECT_EQ(after->subKeys(), (QStringList{"LUTFile0", "LUTFile1"}));
    EXPECT_EQ(after->openChild(QStringLiteral("LUTFile1"), false)->value(QStringLiteral("filename"))->text,
              QStringLiteral("/a/LUTFile1"));

    // Removing a child takes every value under it, in the same commit as new ones.
    ASSERT_EQ(key->deleteChild(QStringLiteral("LUTFile1")), 0);
    // The two refused calls here, one for an unknown child and one for a name that would climb out
    // of the key, must not disturb the changes already pending, which the flush below still
    // commits.
    EXPECT_EQ(key->deleteChild(QStringLiteral("LUTFile7")), platform::SettingsError::kNotFound);
    EXPECT_NE(key->setChildValue(QStringLiteral(".."), QStringLiteral("x"), platform::SettingsValue::fromDword(1)), 0)
        << "a child is one plain name";
    ASSERT_EQ(key->setChildValue(QStringLiteral("LUTFile0"), QStringLiteral("selected"),
                                 platform::SettingsValue::fromDword(1)),
              0);
    ASSERT_EQ(key->flush(), 0);
    auto last = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser, list, false);
    // LUTFile0 was written in the earlier commit and only gained a value in this one. LUTFile1 is
    // no longer listed because no value is left under it.
    EXPECT_EQ(last->subKeys(), QStringList{"LUTFile0"});
    EXPECT_EQ(last->openChild(QStringLiteral("LUTFile0"), false)->value(QStringLiteral("selected"))->dword, 1u);
}
