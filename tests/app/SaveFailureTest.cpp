#include "FrameFixture.h"

#include "app/AutoSave.h"
#include "document/CProject.h"
#include "uicontrols/CCustomMsgBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A save made in a child process whose writes really fail, so that no mount
// or root is needed: what the child saw of the frame comes back as text.
struct ChildSave {
    bool ran = false;
    bool unavailable = false; // the child could not make its writes fail
    bool saved = true;
    int modified = -1;
    int untitled = -1;
    QString path;
    QStringList messages;
};

enum class Failure { FileSizeLimit, ReadOnlyFolder };

class SaveFailure : public FrameTest {
protected:
    ChildSave saveInChild(Failure failure, const QString& folder, rlim_t limit)
    {
        ChildSave result;
        int fds[2];
        if (pipe(fds) != 0)
            return result;
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(fds[0]);
            bool ready = true;
            if (failure == Failure::FileSizeLimit) {
                // Past the limit a write fails with EFBIG instead of killing
                // the process.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit r{limit, limit};
                ready = setrlimit(RLIMIT_FSIZE, &r) == 0;
            } else {
                ready = chmod(QFile::encodeName(folder).constData(), 0555) == 0;
                // Root writes anywhere; the child gives that up for good.
                if (ready && geteuid() == 0)
                    ready = setgid(65534) == 0 && setuid(65534) == 0;
            }
            QByteArray out;
            if (ready) {
                const bool saved = frame().OnSaveProject();
                out += QByteArray(saved ? "1" : "0") + '\n' + QByteArray::number(current()->modified) + '\n'
                    + QByteArray::number(current()->untitled) + '\n' + current()->fullPath.toUtf8() + '\n';
                for (const QString& text : dialogs().texts())
                    out += text.toUtf8().replace('\n', '\x01') + '\n';
            }
            ssize_t left = out.size();
            const char* at = out.constData();
            while (left > 0) {
                const ssize_t n = ::write(fds[1], at, size_t(left));
                if (n <= 0)
                    break;
                left -= n, at += n;
            }
            _exit(ready ? 0 : 3);
        }
        ::close(fds[1]);
        QByteArray in;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            in.append(buffer, n);
        ::close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
            result.unavailable = true;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return result;
        const QList<QByteArray> lines = in.split('\n');
        if (lines.size() < 4)
            return result;
        result.ran = true;
        result.saved = lines[0] == "1";
        result.modified = lines[1].toInt();
        result.untitled = lines[2].toInt();
        result.path = QString::fromUtf8(lines[3]);
        for (qsizetype i = 4; i < lines.size(); ++i)
            if (!lines[i].isEmpty())
                result.messages << QString::fromUtf8(QByteArray(lines[i]).replace('\x01', '\n'));
        return result;
    }
};

// The save road of the frame where the bytes cannot all reach the disk: the
// old project stays byte for byte, the project stays modified under its
// name, its auto-save copy stays, and the message says what failed and why.
TEST_F(SaveFailure, AFailedWriteKeepsTheOldFileAndTheProjectsChanges)
{
    struct Case {
        Failure failure;
        const char* name;
        const char* why; // part of the reason shown
    };
    const Case cases[] = {
        {Failure::FileSizeLimit, "full", "too large"},
        {Failure::ReadOnlyFolder, "locked", "Permission denied"},
    };
    // Nobody may pass through the test's home when the child gives up root.
    chmod(QFile::encodeName(home.path()).constData(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeFrame();
        const QString folder = home.file(QString::fromLatin1(c.name));
        QDir().mkpath(folder);
        chmod(QFile::encodeName(folder).constData(), 0777);
        const QString path = folder + QStringLiteral("/film.vmpx");
        dialogs().saveAnswers = {path};
        ASSERT_TRUE(frame().OnSaveProjectAs());
        const QByteArray old = Fixtures::Read(path);
        ASSERT_GT(old.size(), 1024);
        // Changes that make the next file bigger than the old one.
        for (int i = 0; i < 4; ++i)
            edit();
        ASSERT_TRUE(frame().OnAutoSaveTimer());
        const QString copy = AutoSave::CopyPath(*current());
        ASSERT_TRUE(QFile::exists(copy));
        const QByteArray copyBytes = Fixtures::Read(copy);

        const ChildSave child = saveInChild(c.failure, folder, rlim_t(old.size() / 2));
        chmod(QFile::encodeName(folder).constData(), 0777);
        if (child.unavailable) {
            std::printf("[ NOTE     ] %s: writes cannot be made to fail here\n", c.name);
            continue;
        }
        ASSERT_TRUE(child.ran);
        EXPECT_FALSE(child.saved);
        EXPECT_EQ(child.modified, 1);
        EXPECT_EQ(child.untitled, 0);
        EXPECT_EQ(child.path, path);
        ASSERT_EQ(child.messages.size(), 1);
        const QString& text = child.messages[0];
        EXPECT_TRUE(text.startsWith(QStringLiteral("The project could not be saved as ") + path)) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.why), Qt::CaseInsensitive)) << text.toStdString();

        EXPECT_EQ(Fixtures::Read(path), old);
        EXPECT_EQ(Fixtures::Read(copy), copyBytes);
        // No temporary file is left beside it.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("film.vmpx")});
    }
}

} // namespace
