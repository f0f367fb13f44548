// An editor stopped while it decodes a picture: Ctrl+C or a logout's
// SIGTERM to its process group, or kill -9.  None of them is the picture's
// fault: nothing is quarantined, the picture loads at the next start, and
// no helper outlives the editor.  A process forked from the test plays the
// editor, in a process group of its own as a shell gives one.
#include "PluginTestSupport.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/ImageLoading.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <csignal>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using pimage::CDIBRef;

namespace {

constexpr auto kBound = std::chrono::seconds(30);

volatile std::sig_atomic_t gStopAsked = 0;

extern "C" void onStop(int sig)
{
    gStopAsked = sig;
}

// Polls until the condition holds or the bound has passed.
template <typename F>
bool eventually(F condition)
{
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The ids of running helpers whose command line names the plug-in.
std::vector<pid_t> helpersOf(const QString& plugIn)
{
    std::vector<pid_t> found;
    const QByteArray wanted = QFile::encodeName(plugIn);
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(name.toInt(&number));
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(name));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        QFile stat(QStringLiteral("/proc/%1/stat").arg(name));
        const bool zombie = stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
        if (!zombie && args.size() >= 2 && args[0].endsWith("velmora-picture-decoder") && args[1] == wanted)
            found.push_back(pid);
    }
    return found;
}

struct StopCase {
    const char* name;
    int signal;
    bool toGroup;  // to the editor's process group (a terminal, a logout), else to the editor alone
    bool isolated; // the decoder runs in its helper, else in the editor
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecoderStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(DecoderStop, LeavesThePictureDecodableAndNoHelperBehind)
{
    const StopCase c = GetParam();
    PlugInHost host;
    ASSERT_NE(host.StartWithTestDecoder(), nullptr);
    const QString plugIn = host.home.file("plugins/ID_TEST.kpl");
    const QString picture = host.home.file("slow.ktst");
    ASSERT_TRUE(writeTestFile(picture, ktstFile('W', 4, 3)));
    const QString decoding = host.home.file("decoding");
    qputenv("VELMORA_TEST_DECODING", QFile::encodeName(decoding));
    host.manager->Shutdown();

    const pid_t editor = ::fork();
    ASSERT_GE(editor, 0);
    if (editor == 0) {
        ::setpgid(0, 0);
        // As the editor does, a stop signal lets the work under way end
        // before the program does.
        std::signal(SIGINT, onStop);
        std::signal(SIGTERM, onStop);
        (void)host.manager.release(); // the test's, left alone here
        host.manager = std::make_unique<CPlugInManager>();
        ID_PlugIn* decoder = host.StartWithTestDecoder();
        if (!decoder)
            ::_exit(3);
        decoder->SetIsolated(c.isolated);
        CDIBRef dib;
        const bool loaded = LoadImageFile(picture, &dib, host.manager.get());
        const bool quarantined = host.manager->Quarantine().IsQuarantined(picture);
        ::_exit(loaded && !quarantined ? 0 : 1);
    }
    ::setpgid(editor, editor); // either side may be first
    ASSERT_TRUE(eventually([&] { return QFileInfo::exists(decoding); })) << "the decode never started";
    if (c.isolated) {
        EXPECT_EQ(helpersOf(plugIn).size(), 1u);
    }
    if (c.toGroup)
        ::killpg(editor, c.signal);
    else
        ::kill(editor, c.signal);
    int status = 0;
    ASSERT_EQ(::waitpid(editor, &status, 0), editor);
    qunsetenv("VELMORA_TEST_DECODING");
    if (c.signal == SIGKILL) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    } else { // the decode went on to its end and loaded the picture
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    EXPECT_TRUE(eventually([&] { return helpersOf(plugIn).empty(); })) << "a helper outlived the editor";

    // The next start.
    host.Restart();
    ID_PlugIn* decoder = host.StartWithTestDecoder();
    ASSERT_NE(decoder, nullptr);
    EXPECT_FALSE(host.manager->Quarantine().IsQuarantined(picture));
    EXPECT_EQ(decoder->IsIsolated(), false) << "a stop is not the decoder's fault either";
    CDIBRef dib;
    EXPECT_TRUE(LoadImageFile(picture, &dib, host.manager.get()));
    EXPECT_FALSE(host.manager->Quarantine().IsQuarantined(picture));
}

// A helper ended from outside while it decodes (a kill, the out-of-memory
// killer) fails that load with the reason and quarantines nothing; the
// next load gets a new helper.  A helper that really crashes still
// quarantines its picture (IsolatedDecoder tests).
TEST(DecoderHelper, StoppedFromOutsideFailsOnlyTheLoad)
{
    for (const int signal : {SIGKILL, SIGTERM, SIGINT}) {
        PlugInHost host;
        ID_PlugIn* decoder = host.StartWithTestDecoder();
        ASSERT_NE(decoder, nullptr);
        decoder->SetIsolated(true);
        const QString plugIn = host.home.file("plugins/ID_TEST.kpl");
        const QString picture = host.home.file("slow.ktst");
        ASSERT_TRUE(writeTestFile(picture, ktstFile('W', 4, 3)));
        const QString decoding = host.home.file("decoding");
        qputenv("VELMORA_TEST_DECODING", QFile::encodeName(decoding));
        bool loaded = true;
        std::thread load([&] {
            CDIBRef dib;
            loaded = LoadImageFile(picture, &dib, host.manager.get());
        });
        const bool started = eventually([&] { return QFileInfo::exists(decoding); });
        const std::vector<pid_t> helpers = helpersOf(plugIn);
        for (pid_t pid : helpers)
            ::kill(pid, signal);
        load.join();
        qunsetenv("VELMORA_TEST_DECODING");
        ASSERT_TRUE(started);
        ASSERT_EQ(helpers.size(), 1u);
        EXPECT_FALSE(loaded) << signal;
        EXPECT_TRUE(decoder->LastIsolationFailure().contains("stopped from outside"))
            << decoder->LastIsolationFailure().toStdString();
        EXPECT_FALSE(host.manager->Quarantine().IsQuarantined(picture)) << signal;
        CDIBRef dib;
        EXPECT_TRUE(LoadImageFile(picture, &dib, host.manager.get())) << signal;
        EXPECT_EQ(decoder->HelperStarts(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, DecoderStop,
                         ::testing::Values(StopCase{"CtrlCInItsHelper", SIGINT, true, true},
                                           StopCase{"LogoutInItsHelper", SIGTERM, true, true},
                                           StopCase{"KillInItsHelper", SIGKILL, false, true},
                                           StopCase{"KillInTheEditor", SIGKILL, false, false}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

} // namespace
