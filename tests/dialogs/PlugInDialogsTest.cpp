/*
 * Runs the plug-in manager with its real windows, wrapped so that each request is noted before or
 * after it is passed on. WindowedHost copies test plug-ins into its folder, and Start hands a new
 * WatchedDialogs to the manager; a scan then brings up the progress window. A fault raised on a
 * worker thread leads to an error dialog only once the test runs events, and DialogAnswerer's
 * timer answers it from inside the modal loop. Restart followed by Start shows what the caches
 * carried over to the next run.
 */
#include "dialogs/CPlugInErrorDlg.h"
#include "dialogs/CPlugInLoadProgressWnd.h"
#include "dialogs/PlugInDialogs.h"

#include "common/RunEventsUntil.h"
#include "plugins/PluginTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace {

const QString kProduct = QStringLiteral("Pixalto Velmora");

// The editor's windows, noting what the manager asked of them.
struct WatchedDialogs : PlugInDialogs {
    int windowsMade = 0;
    QObject* owner = nullptr;
    QStringList shown; // the file each load showed
    // Stays true only while the window is visible at each load; one hidden load turns it false for
    // good.
    bool visibleAtEachLoad = true;
    int questions = 0;

    bool CreateProgressWindow(QObject* windowOwner, const QString& productName) override
    {
        ++windowsMade;
        owner = windowOwner;
        return PlugInDialogs::CreateProgressWindow(windowOwner, productName);
    }
    void ShowProgress(const QString& plugInPath) override
    {
        // The base call goes first, because the file name and the visibility are read from the
        // window it has just updated.
        PlugInDialogs::ShowProgress(plugInPath);
        shown << ProgressWindow()->FileNameText();
        visibleAtEachLoad = visibleAtEachLoad && ProgressWindow()->isVisible();
    }
    PlugInErrorAnswer AskAboutFailedPlugIn(const PlugInErrorQuestion& question) override
    {
        // Counted before the base call, which does not return until the question is answered.
        ++questions;
        return PlugInDialogs::AskAboutFailedPlugIn(question);
    }
};

// A manager that shows its windows: not quiet, asking about files.
struct WindowedHost : PlugInHost {
    // Replaced by each Start, so the counts begin at zero again; shared with the manager, so tests
    // can still read them after a shutdown.
    std::shared_ptr<WatchedDialogs> dialogs;
    QString folder = Folder("plugins");

    explicit WindowedHost(const QStringList& decoders = {QStringLiteral("v1/ID_TEST.kpl")})
    {
        // Splits at the slash: "v1/ID_TEST.kpl" is taken from the set v1 and lands in the folder
        // as plain ID_TEST.kpl.
        for (const QString& d : decoders)
            copyFile(testPlugIn(d.section(u'/', 0, 0), d.section(u'/', 1)), folder + u'/' + d.section(u'/', 1));
    }
    // Both settings are given to the manager after Init and must be in place before the first scan
    // or fault.
    void Start(bool quiet = false, int withoutAsking = 0)
    {
        dialogs = std::make_shared<WatchedDialogs>();
        Init({folder}, false, dialogs);
        manager->SetQuietForTests(quiet);
        manager->SetQuarantineWithoutAskingForTests(withoutAsking);
    }
    // Takes the first decoder in the table, so a scan must have found one. Fetch it again after a
    // Restart instead of keeping the old pointer.
    ID_PlugIn* Decoder()
    {
        Table<ID_PlugIn> t;
        manager->GetDecoderPlugIns(t);
        return t.At(0);
    }
};

// Opens a picture in memory that makes the test decoder throw, on a worker
// thread as the decode workers do; the worker must not wait for the UI.
std::int32_t faultOnWorker(ID_PlugIn* decoder)
{
    std::int32_t result = 0;
    std::thread worker([&] {
        const QByteArray bytes = ktstFile('O', 3, 3);
        ImageOpenRecord request{};
        // The request only points into bytes, so the array has to live until OpenImage returns.
        request.data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        request.dataSize = std::uint64_t(bytes.size());
        std::uint64_t handle = 0;
        result = decoder->OpenImage(request, &handle);
    });
    // Joins on the UI thread, so no events are handled meanwhile: if the worker waited for the
    // dialog, the test would hang here. The join also makes result ready to read.
    worker.join();
    return result;
}

// Answers each error dialog from inside its modal loop.
struct DialogAnswerer {
    std::function<void(CPlugInErrorDlg&)> answer;
    int answered = 0;
    QString message, path, box;
    QTimer timer;

    explicit DialogAnswerer(std::function<void(CPlugInErrorDlg&)> how) : answer(std::move(how))
    {
        timer.setInterval(5);
        // The timer is its own context object, so the connection ends with it. The lambda holds
        // this, so the answerer must stay where it was built.
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            auto* dialog = qobject_cast<CPlugInErrorDlg*>(QApplication::activeModalWidget());
            // A tick may find no modal widget, another kind of window or a dialog not yet on
            // screen; it then leaves the work to a later tick.
            if (!dialog || !dialog->isVisible())
                return;
            ++answered;
            // The texts are copied before the answer runs, since the answer closes the dialog.
            message = dialog->MessageText();
            path = dialog->PathText();
            box = dialog->keepDisabledBox()->text();
            answer(*dialog);
        });
        timer.start();
    }
};

TEST(PlugInLoadProgress, ShowsEachLoadOverTheOwnerAndClosesWithTheLoad)
{
    WindowedHost host({QStringLiteral("v1/ID_TEST.kpl"), QStringLiteral("misc/ID_NARROW.kpl")});
    host.Start();
    QWidget owner;
    // Set before the scan, so that the progress window is created with this owner.
    EXPECT_EQ(host.manager->SetParentWindow(&owner), 0);
    ASSERT_EQ(host.manager->ScanPlugIns(PIK_DECODER), 2);
    // One window for the whole scan, shown and painted at every library read.
    EXPECT_EQ(host.dialogs->windowsMade, 1);
    EXPECT_EQ(host.dialogs->owner, &owner);
    // ID_NARROW comes first although it was copied last, so the order is the scan's own.
    EXPECT_EQ(host.dialogs->shown, (QStringList{"ID_NARROW.kpl", "ID_TEST.kpl"}));
    EXPECT_TRUE(host.dialogs->visibleAtEachLoad);
    CPlugInLoadProgressWnd* window = host.dialogs->ProgressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &owner);
    EXPECT_TRUE(window->HeadingText().contains(kProduct)) << window->HeadingText().toStdString();
    // Both sides are made absolute, so a different spelling of the same folder does not fail the
    // check.
    EXPECT_EQ(QFileInfo(window->FolderText()).absoluteFilePath(), QFileInfo(host.folder).absoluteFilePath());
    // Only its owner ends it.
    QTest::keyClick(window, Qt::Key_Escape);
    // Neither Escape nor close() may end the window; only the manager's CloseProgressWindow does.
    window->close();
    EXPECT_TRUE(window->isVisible());
    host.manager->CloseProgressWindow();
    EXPECT_FALSE(host.dialogs->HasProgressWindow());

    // The next start reads both from the cache: nothing is loaded, nothing shown.
    host.Restart();
    host.Start();
    ASSERT_EQ(host.manager->ScanPlugIns(PIK_DECODER), 2);
    // Start made a new WatchedDialogs, so this zero belongs to the second run alone.
    EXPECT_EQ(host.dialogs->windowsMade, 0);
}

TEST(PlugInLoadProgress, QuietLoadsShowNothingAndShutdownClosesTheWindow)
{
    {
        WindowedHost host;
        host.Start(true);
        ASSERT_EQ(host.manager->ScanPlugIns(PIK_DECODER), 1);
        EXPECT_EQ(host.dialogs->windowsMade, 0);
    }
    WindowedHost host;
    host.Start();
    ASSERT_EQ(host.manager->ScanPlugIns(PIK_DECODER), 1);
    ASSERT_TRUE(host.dialogs->HasProgressWindow());
    // The window is still open at this point, and Shutdown has to take it down without a separate
    // close.
    host.manager->Shutdown();
    EXPECT_FALSE(host.dialogs->HasProgressWindow());
}

struct AnswerCase {
    const char* name;
    // The state the keep-disabled box is put in before the answer is given.
    bool tick;
    std::function<void(CPlugInErrorDlg&)> answer;
    bool disabled;        // and unloaded
    // True only for a disable with the box ticked; a disable without it ends with the run.
    bool disabledOnRestart; // the caches were saved
};

TEST(PlugInErrorDialog, EachAnswerDoesWhatItSays)
{
    const auto clickDisable = [](CPlugInErrorDlg& d) { d.disableButton()->click(); };
    const auto clickKeepUsing = [](CPlugInErrorDlg& d) { d.keepUsingButton()->click(); };
    // The inner lambda copies k, because it is called long after this one has returned.
    const auto key = [](Qt::Key k) { return [k](CPlugInErrorDlg& d) { QTest::keyClick(&d, k); }; };
    // The first two rows differ only in the tick. The last two have it set and still disable
    // nothing, so the box counts only together with Disable.
    const AnswerCase cases[] = {
        {"Disable, kept for later runs", true, clickDisable, true, true},
        {"Disable for this run", false, clickDisable, true, false},
        {"Enter disables", false, key(Qt::Key_Return), true, false},
        {"Keep Using, box ticked", true, clickKeepUsing, false, false},
        {"Escape keeps using", true, key(Qt::Key_Escape), false, false},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each row keeps a plug-in disabled in one row out of the next.
        WindowedHost host;
        host.Start();
        ASSERT_EQ(host.manager->ScanPlugIns(PIK_DECODER), 1);
        ID_PlugIn* decoder = host.Decoder();
        // No events have run since the fault, so the question is still waiting and the decoder
        // must be untouched.
        EXPECT_EQ(faultOnWorker(decoder), kDecoderOpenFault);
        // Nothing changes before the answer.
        EXPECT_TRUE(decoder->IsEnabled());
        EXPECT_TRUE(decoder->IsLoaded());

        DialogAnswerer answerer([&](CPlugInErrorDlg& d) {
            d.keepDisabledBox()->setChecked(c.tick);
            c.answer(d);
        });
        // The count goes up while the dialog is still open, so the wait also needs the modal
        // widget to be gone before the results are checked.
        ASSERT_TRUE(RunEventsUntil([&] { return answerer.answered > 0 && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(host.dialogs->questions, 1);
        EXPECT_TRUE(answerer.message.contains(kProduct)) << answerer.message.toStdString();
        EXPECT_TRUE(answerer.box.contains(kProduct));
        EXPECT_EQ(answerer.path, decoder->Path());
        EXPECT_EQ(decoder->IsEnabled(), !c.disabled);
        EXPECT_EQ(decoder->IsLoaded(), !c.disabled);

        host.Restart();
        host.Start(true);
        ASSERT_EQ(host.manager->ScanPlugIns(PIK_DECODER), 1);
        // In the second row the decoder was disabled above and is enabled again here, as nothing
        // was kept.
        EXPECT_EQ(host.Decoder()->IsEnabled(), !c.disabledOnRestart);
    }
}

TEST(PlugInErrorDialog, AskedOnceWhileOpenAndNeverWhenQuietOrWithoutAsking)
{
    {
        WindowedHost host;
        host.Start();
        ASSERT_EQ(host.manager->ScanPlugIns(PIK_DECODER), 1);
        ID_PlugIn* decoder = host.Decoder();
        // Both requests are made before events run and must return without a dialog; that is why
        // the answerer can be created after them.
        host.manager->AskAboutFailedPlugIn(*decoder);
        host.manager->AskAboutFailedPlugIn(*decoder);
        DialogAnswerer answerer([](CPlugInErrorDlg& d) { d.keepUsingButton()->click(); });
        ASSERT_TRUE(RunEventsUntil([&] { return answerer.answered > 0 && !QApplication::activeModalWidget(); }));
        // Gives a second question the chance to appear before the count is checked.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(host.dialogs->questions, 1);
        EXPECT_TRUE(decoder->IsEnabled());
    }
    struct Settings {
        bool quiet;
        int withoutAsking;
    };
    for (const Settings s : {Settings{true, 0}, Settings{false, 1}}) {
        SCOPED_TRACE(s.quiet ? "quiet" : "without asking");
        WindowedHost host;
        host.Start(s.quiet, s.withoutAsking);
        ASSERT_EQ(host.manager->ScanPlugIns(PIK_DECODER), 1);
        EXPECT_EQ(faultOnWorker(host.Decoder()), kDecoderOpenFault);
        // Expected to stay idle. If a dialog did open, it would be answered and counted instead of
        // blocking the test in its modal loop.
        DialogAnswerer answerer([](CPlugInErrorDlg& d) { d.keepUsingButton()->click(); });
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(host.dialogs->questions, 0);
        EXPECT_TRUE(host.Decoder()->IsEnabled());
    }
}

} // namespace
