// The colour table panel: the recent list in the settings, choosing,
// loading and removing files through the panel's dialogs, and the
// background check of which files still exist.
#include "PanelFixture.h"

#include "model/properties/CColorLUTProperty.h"
#include "panels/CColorLUTPanel.h"
#include "panels/CRecentLUTList.h"
#include "panels/LutPanelDialogs.h"
#include "platform/SettingsStore.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoStatic.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// Stands in for the panel's dialogs: it answers at once from its fields and records what was
// asked, so no window opens and tests can count the questions. The pane and the fixture share it,
// which lets a test change an answer between two clicks.
struct FakeLutDialogs : ILutPanelDialogs {
    QStringList toChoose;
    bool keepTicked = true;
    bool confirm = true;
    QStringList missingAsked, unreadableTold, reasonsTold;
    int added = 0, confirmations = 0;
    QStringList ChooseLutFiles(QWidget*) override { return toChoose; }
    bool AskRemoveMissing(QWidget*, const QString& path) override
    {
        missingAsked << path;
        // True means the remove box stayed ticked, so the panel takes the entry off its list.
        return keepTicked;
    }
    void TellUnreadable(QWidget*, const QString& path, const QString& reason) override
    {
        unreadableTold << path;
        reasonsTold << reason;
    }
    void TellAdded(QWidget*) override { ++added; }
    bool ConfirmRemove(QWidget*) override
    {
        ++confirmations;
        return confirm;
    }
};

// An identity table of two points per axis, in the file's red-fastest order.
QByteArray IdentityCube(const char* title, const char* eol = "\n")
{
    // Blue is the outer loop and red the inner one, so the eight rows start "0 0 0", "1 0 0", "0 1
    // 0". The line end is a parameter so that a CRLF file can be made with the same content.
    QByteArray text = QByteArray("TITLE \"") + title + "\"" + eol + "LUT_3D_SIZE 2" + eol;
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                text += QByteArray::number(r) + ' ' + QByteArray::number(g) + ' ' + QByteArray::number(b) + eol;
    return text;
}

// A file check the test holds until it lets go.
struct CheckGate {
    // Guards open and waiting, which the test and the checking thread both use. One condition
    // variable serves both, so each change wakes all waiters and each of them tests its own
    // condition again.
    std::mutex lock;
    std::condition_variable cv;
    // Open from the start, so checks run straight through unless a test closes the gate.
    bool open = true;
    int waiting = 0;
    void Close()
    {
        std::lock_guard<std::mutex> held(lock);
        open = false;
    }
    void Open()
    {
        std::lock_guard<std::mutex> held(lock);
        open = true;
        cv.notify_all();
    }
    void Pass()
    {
        std::unique_lock<std::mutex> held(lock);
        // Counted before the wait, and announced, so that WaitUntilHeld can see a check has
        // arrived. The wait gives up the lock, which lets Open and the two waiting calls in
        // meanwhile.
        ++waiting;
        cv.notify_all();
        cv.wait(held, [this] { return open; });
        --waiting;
        cv.notify_all();
    }
    bool WaitUntilHeld()
    {
        std::unique_lock<std::mutex> held(lock);
        // Gives up after ten seconds and returns false, so a check that never starts fails the
        // test instead of hanging it. Close the gate first: through an open gate a check passes
        // too quickly to be caught reliably.
        return cv.wait_for(held, std::chrono::seconds(10), [this] { return waiting > 0; });
    }
    bool WaitUntilGone()
    {
        std::unique_lock<std::mutex> held(lock);
        // Also true when no check has come in yet, so it says that a check has finished only after
        // one was seen waiting.
        return cv.wait_for(held, std::chrono::seconds(10), [this] { return waiting == 0; });
    }
};

// Sets up a picture with three colour table filters and a pane with fake dialogs and a gated file
// check. MakePane can be called again in a test to see what a new pane reads from the stored list,
// while the document and its filters stay as they are.
struct LutPanel : PanelFixture {
    std::shared_ptr<FakeLutDialogs> dialogs = std::make_shared<FakeLutDialogs>();
    // Shared with the file check's callback, since a check can outlive the pane that started it
    // and still needs the mutex.
    std::shared_ptr<CheckGate> gate = std::make_shared<CheckGate>();
    std::vector<FilterPropertyPtr> filters;
    CPropertyAdjustmentLayerColorLUTSettingsWnd* panel = nullptr;
    QString folder;

    void SetUp() override
    {
        PanelFixture::SetUp();
        folder = home.file(QStringLiteral("luts"));
        QDir().mkpath(folder);
        for (int i = 0; i < 3; ++i)
            filters.push_back(AddFilter(picture, PropertyTypeId::ColorLUT, i * 3.0, i * 3.0 + 2));
        MakePane();
    }
    void MakePane()
    {
        doc->Detach(pane.get());
        pane.reset();
        PropertyPaneServices services = PaneServices();
        services.lutDialogs = dialogs;
        // Runs on the checking thread, so it touches nothing of the fixture. It holds its own copy
        // of the gate pointer and not this, which keeps the gate alive as long as the callback
        // exists.
        services.lutFileExists = [gate = gate](const QString& path) {
            gate->Pass();
            return QFileInfo::exists(path);
        };
        pane = std::make_unique<CPropertyWnd>(std::move(services));
        pane->resize(320, 900);
        pane->show();
        doc->Attach(pane.get());
        panel = dynamic_cast<CPropertyAdjustmentLayerColorLUTSettingsWnd*>(pane->FindPanel(PropertyTypeId::ColorLUT));
        // Building the pane can start a check of the stored files. It is waited for here so that
        // its result does not change the list in the middle of a test.
        WaitForCheck();
        SelectOnly(picture);
        Reset();
    }
    void TearDown() override
    {
        // A check still held would never end, so the gate opens before the pane is torn down, and
        // afterwards no check may be left inside.
        gate->Open();
        PanelFixture::TearDown();
        EXPECT_TRUE(gate->WaitUntilGone()) << "a check still runs after the test";
    }
    void WaitForCheck()
    {
        // Waits five seconds at most, 1000 times 5 ms. qWait keeps handling events, which the
        // panel needs to receive a result posted from the other thread; a plain sleep would block
        // it.
        for (int i = 0; i < 1000 && panel && panel->IsChecking(); ++i)
            QTest::qWait(5);
        panelinput::settle();
    }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder + u'/' + name;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(writeTestFile(path, bytes));
        return path;
    }
    QStringList Labels() const
    {
        QStringList labels;
        for (int i = 0; i < panel->fileList()->count(); ++i)
            labels << panel->fileList()->itemText(i);
        return labels;
    }
    void Choose(const QString& label)
    {
        CMoComboBox* box = panel->fileList();
        // Found by label because the list is sorted, so a position does not tell in which order
        // the files were loaded. A failed assertion leaves only this helper, and the test goes on
        // after the call.
        const int i = box->findText(label);
        ASSERT_GE(i, 0) << label.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
        panelinput::settle();
    }
    QString PathOn(const FilterPropertyPtr& f) const
    {
        const auto* s = dynamic_cast<const CColorLUTSettings*>(f->settings.get());
        // A filter of another kind gives a marker text, since an empty path already means that the
        // filter has no table.
        return s ? s->GetPath() : QStringLiteral("<not a colour table>");
    }
    std::uint32_t SizeOn(const FilterPropertyPtr& f) const
    {
        const auto* s = dynamic_cast<const CColorLUTSettings*>(f->settings.get());
        return s ? s->GetTable()->size[0] : 0;
    }
    // The stored list: file names by subkey.
    std::map<QString, QString> Stored(const char* field = "filename") const
    {
        // Sorted by subkey name as text, so "LUTFile10" would come before "LUTFile3". The result
        // is empty when the key does not exist.
        std::map<QString, QString> out;
        auto key = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser,
                                               QStringLiteral("Software\\Kerbo Systems\\Pixalto Velmora\\RecentLUTs"), false);
        if (!key)
            return out;
        // An entry without the field is left out, so the size of the result counts the entries
        // that have it. Numbers are turned into decimal text, so a selected mark compares as "1"
        // or "0".
        for (const QString& name : key->subKeys())
            if (auto child = key->openChild(name, false))
                if (auto v = child->value(QString::fromLatin1(field)))
                    out[name] = v->type == platform::SettingsType::Dword ? QString::number(v->dword) : v->text;
        return out;
    }
};

TEST_F(LutPanel, LoadingThreeFilesAppliesTheFirstByLabelAsOneCommandOnEverySelectedFilter)
{
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->controlId(), 391);
    EXPECT_EQ(panel->GetContentHeight(), 103);
    EXPECT_TRUE(panel->IsDefault());
    EXPECT_FALSE(panel->removeButton()->isEnabled());
    // Neither sorted nor reversed, so list order and load order can be told apart. By label Amber
    // comes first, so toChoose[1] is the file that has to be applied.
    dialogs->toChoose = {Write("Warm.cube", IdentityCube("Warm")), Write("Amber.cube", IdentityCube("Amber")),
                         Write("Cool.cube", IdentityCube("Cool", "\r\n"))};
    QTest::mouseClick(panel->loadButton(), Qt::LeftButton);
    panelinput::settle();
    EXPECT_EQ(Labels(), (QStringList{"Amber", "Cool", "Warm"})) << "sorted by label";
    EXPECT_EQ(panel->fileList()->currentText(), QStringLiteral("Amber"));
    EXPECT_EQ(dialogs->added, 1);
    // Three files and three filters, but a single command, so one undo takes the whole load back.
    ASSERT_EQ(history.UndoCount(), 1);
    for (const FilterPropertyPtr& f : filters) {
        EXPECT_EQ(PathOn(f), dialogs->toChoose[1]);
        EXPECT_EQ(SizeOn(f), 2u);
    }
    EXPECT_FALSE(panel->IsDefault());
    EXPECT_TRUE(panel->removeButton()->isEnabled());
    const auto stored = Stored();
    EXPECT_EQ(stored.size(), 3u);
    // The store keeps the order of loading, Warm, Amber, Cool, while the list on screen is sorted.
    EXPECT_EQ(stored.at("LUTFile0"), dialogs->toChoose[0]) << "saved in the order added";
    EXPECT_EQ(stored.at("LUTFile2"), dialogs->toChoose[2]);
    Picture(panel, QStringLiteral("panel-color-lut"));

    // Choosing another entry, then the same one again.
    Choose(QStringLiteral("Cool"));
    ASSERT_EQ(history.UndoCount(), 2);
    EXPECT_EQ(PathOn(filters[2]), dialogs->toChoose[2]) << "the CRLF file reads the same";
    EXPECT_EQ(SizeOn(filters[2]), 2u);
    Choose(QStringLiteral("Cool"));
    EXPECT_EQ(history.UndoCount(), 2) << "the entry in use again makes no command";
    history.Undo();
    panelinput::settle();
    EXPECT_EQ(PathOn(filters[0]), dialogs->toChoose[1]);
    EXPECT_EQ(panel->fileList()->currentText(), QStringLiteral("Amber")) << "undo reloads the panel";
}

TEST_F(LutPanel, PathsDifferingOnlyInLetterCaseAreTwoEntries)
{
    const QString lower = Write("film.cube", IdentityCube("a"));
    const QString upper = Write("Film.cube", IdentityCube("b"));
    // Three paths with the first repeated: only an exact repeat is merged, so two entries remain.
    // Paths are told apart by their text, and ignoring letter case would lose one of them.
    dialogs->toChoose = {lower, upper, lower};
    QTest::mouseClick(panel->loadButton(), Qt::LeftButton);
    panelinput::settle();
    EXPECT_EQ(panel->entries().size(), 2u) << "the same path twice is one entry";
    EXPECT_EQ(panel->fileList()->count(), 2);
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(LutPanel, ADeletedFileAsksAndTheTickedBoxRemovesItFromTheListAndTheSettings)
{
    const QString a = Write("A.cube", IdentityCube("A"));
    const QString b = Write("B.cube", IdentityCube("B"));
    dialogs->toChoose = {a, b};
    QTest::mouseClick(panel->loadButton(), Qt::LeftButton);
    panelinput::settle();
    ASSERT_EQ(panel->fileList()->currentText(), QStringLiteral("A"));
    ASSERT_EQ(history.UndoCount(), 1);
    // Unticked goes first because it keeps the entry, which the ticked round then needs to remove.
    // The fake's record is not cleared, so the questions add up to 1 and then 2.
    for (bool ticked : {false, true}) {
        SCOPED_TRACE(ticked);
        ASSERT_TRUE(QFile::remove(b));
        dialogs->keepTicked = ticked;
        Choose(QStringLiteral("B"));
        ASSERT_EQ(dialogs->missingAsked.size(), ticked ? 2 : 1);
        EXPECT_EQ(dialogs->missingAsked.back(), b);
        EXPECT_EQ(history.UndoCount(), 1) << "no command";
        EXPECT_EQ(PathOn(filters[0]), a) << "the filters keep their table";
        EXPECT_EQ(panel->fileList()->currentText(), QStringLiteral("A")) << "the previous entry again";
        EXPECT_EQ(Labels(), QStringList{"A"});
        // Unticked, B is only hidden: it leaves the visible list but stays among the entries and
        // in the settings. Ticked, it goes from all three.
        EXPECT_EQ(panel->entries().size(), ticked ? 1u : 2u);
        EXPECT_EQ(Stored().size(), ticked ? 1u : 2u);
        if (!ticked) {
            // Back on disk, a refresh lists it again.
            ASSERT_TRUE(writeTestFile(b, IdentityCube("B")));
            QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
            panelinput::settle();
            WaitForCheck();
            EXPECT_EQ(Labels(), (QStringList{"A", "B"}));
        }
    }
}

TEST_F(LutPanel, DamagedFilesAreToldAndStayListed)
{
    const QString good = Write("Good.cube", IdentityCube("Good"));
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each file fails in its own way. Huge states 2147483648, one more than a signed 32-bit number
    // holds; Short has two of the eight rows that size 2 needs; Negative and HalfSize have all
    // eight rows, so only the value below 0 and the fractional size are left to object to.
    const Case cases[] = {
        {"NoSize.cube", "TITLE \"x\"\n0 0 0\n"},
        {"Huge.cube", "LUT_3D_SIZE 2147483648\n0 0 0\n"},
        {"Short.cube", "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n"},
        {"Negative.cube", "LUT_3D_SIZE 2\n-0.01 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n"},
        {"Plain.txt", "LUT_3D_SIZE 2\n"},
        {"Empty.3dl", ""},
        {"Words.3dl", "This is a note, not a table.\n"},
        {"HalfSize.cube", "LUT_3D_SIZE 2.5\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n"},
    };
    // A good table is applied first, so each damaged file can be shown to leave the filters and
    // the undo count as they were.
    dialogs->toChoose = {good};
    QTest::mouseClick(panel->loadButton(), Qt::LeftButton);
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QString::fromLatin1(c.name), c.bytes);
        dialogs->toChoose = {path};
        QTest::mouseClick(panel->loadButton(), Qt::LeftButton);
        panelinput::settle();
        ASSERT_FALSE(dialogs->unreadableTold.isEmpty());
        EXPECT_EQ(dialogs->unreadableTold.back(), path);
        EXPECT_FALSE(dialogs->reasonsTold.back().isEmpty()) << "the message says what is wrong";
        EXPECT_TRUE(dialogs->missingAsked.isEmpty()) << "the file is there";
        EXPECT_EQ(history.UndoCount(), 1);
        EXPECT_EQ(PathOn(filters[0]), good);
        bool listed = false;
        // Searched by path in the entries, as the visible list gives only labels.
        for (const auto& [key, e] : panel->entries())
            listed = listed || e->filePath == path;
        EXPECT_TRUE(listed) << "the entry stays in the list";
    }
    EXPECT_TRUE(LutUnreadableText(QStringLiteral("/x/y.cube")).contains(QStringLiteral("/x/y.cube")));
    // The reason follows as a paragraph of its own, after the full stop of the main text.
    EXPECT_TRUE(LutUnreadableText(QStringLiteral("/x/y.cube"), QStringLiteral("The grid size is stated twice."))
                    .endsWith(QStringLiteral(".\n\nThe grid size is stated twice.")));
    EXPECT_EQ(LutMissingText(QStringLiteral("/x/y.cube")),
              QStringLiteral("This LUT file is unavailable. It was originally located at /x/y.cube."));
}

TEST_F(LutPanel, RemoveAsksAndTakesTheTableOffTheFiltersAsOneCommand)
{
    dialogs->toChoose = {Write("A.cube", IdentityCube("A")), Write("B.cube", IdentityCube("B"))};
    QTest::mouseClick(panel->loadButton(), Qt::LeftButton);
    panelinput::settle();
    // A is in use, being first by label, so A is what both clicks would remove. The first is
    // answered with No.
    dialogs->confirm = false;
    QTest::mouseClick(panel->removeButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs->confirmations, 1);
    EXPECT_EQ(panel->entries().size(), 2u) << "No keeps everything";
    dialogs->confirm = true;
    QTest::mouseClick(panel->removeButton(), Qt::LeftButton);
    panelinput::settle();
    // B is still listed but does not take A's place: nothing is selected, and the filters are left
    // without a table.
    EXPECT_EQ(Labels(), QStringList{"B"});
    EXPECT_EQ(panel->fileList()->currentIndex(), -1);
    EXPECT_FALSE(panel->removeButton()->isEnabled());
    EXPECT_TRUE(panel->IsDefault());
    EXPECT_TRUE(panel->resetButton()->isHidden());
    // One command for the load and one for the removal, which covers all three filters.
    ASSERT_EQ(history.UndoCount(), 2);
    for (const FilterPropertyPtr& f : filters) {
        EXPECT_TRUE(PathOn(f).isEmpty());
        EXPECT_EQ(SizeOn(f), 0u);
    }
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    // B was loaded second and so was stored as LUTFile1; it moves down once A is gone.
    EXPECT_EQ(stored.begin()->first, QStringLiteral("LUTFile0")) << "renumbered without a gap";
    EXPECT_EQ(Stored("selected").begin()->second, QStringLiteral("0"));
}

TEST_F(LutPanel, TheListComesBackInANewPaneWithWholeTimesAndTheSelectedMark)
{
    const QString a = Write("A.cube", IdentityCube("A"));
    const QString b = Write("B.cube", IdentityCube("B"));
    dialogs->toChoose = {a, b};
    QTest::mouseClick(panel->loadButton(), Qt::LeftButton);
    panelinput::settle();
    // Stored times are 32-bit decimal texts; one past that range is no time.
    {
        // Edited behind the panel's back while the old pane is still alive. That pane goes only in
        // MakePane, so it must not save its list on the way out, or the times written here would
        // be lost.
        auto key = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser,
                                               QStringLiteral("Software\\Kerbo Systems\\Pixalto Velmora\\RecentLUTs"), true);
        ASSERT_TRUE(key);
        // 4294967295 is 2^32 - 1, the largest time that is accepted. The other one, 8589934592, is
        // 2^33 and reads as 0, and the entry itself is kept.
        key->setChildValue(QStringLiteral("LUTFile0"), QStringLiteral("lastusedtime"),
                           platform::SettingsValue::fromString(QStringLiteral("4294967295")));
        key->setChildValue(QStringLiteral("LUTFile1"), QStringLiteral("lastusedtime"),
                           platform::SettingsValue::fromString(QStringLiteral("8589934592")));
        // Written out before the new pane is built, since that is when the list is read.
        ASSERT_EQ(key->flush(), platform::SettingsError::kOk);
    }
    MakePane();
    const RecentLUTMap entries = panel->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.begin()->second->filePath, a);
    EXPECT_EQ(entries.begin()->second->lastUsedTime, 4294967295ull);
    EXPECT_EQ(std::next(entries.begin())->second->lastUsedTime, 0ull) << "not a 32-bit number";
    EXPECT_EQ(Labels(), (QStringList{"A", "B"}));
    // Showing filters that use B selects it, and the saved list marks it.
    SelectOnly(picture);
    panelinput::settle();
    // The filters belong to the document and still use A, so the new pane selects it without a
    // choice by the user.
    EXPECT_EQ(panel->fileList()->currentText(), QStringLiteral("A"));
    Choose(QStringLiteral("B"));
    // Loading C makes the panel save its list. The mark is expected on B, the entry in use when C
    // came in, and B's time is saved as the 0 it was read as.
    dialogs->toChoose = {Write("C.cube", IdentityCube("C"))};
    QTest::mouseClick(panel->loadButton(), Qt::LeftButton);
    panelinput::settle();
    EXPECT_EQ(Stored("selected").at("LUTFile1"), QStringLiteral("1"));
    EXPECT_EQ(Stored("lastusedtime").at("LUTFile1"), QStringLiteral("0"));
}

TEST_F(LutPanel, RefreshHidesAMissingFileButNeverTheSelectedOne)
{
    const QString a = Write("A.cube", IdentityCube("A"));
    const QString b = Write("B.cube", IdentityCube("B"));
    dialogs->toChoose = {a, b};
    QTest::mouseClick(panel->loadButton(), Qt::LeftButton);
    panelinput::settle();
    ASSERT_EQ(panel->fileList()->currentText(), QStringLiteral("A"));
    // Both files go, so the only difference left between them is that A is in use by the filters.
    ASSERT_TRUE(QFile::remove(a));
    ASSERT_TRUE(QFile::remove(b));
    QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
    panelinput::settle();
    WaitForCheck();
    EXPECT_EQ(Labels(), QStringList{"A"}) << "the table in use stays visible";
    EXPECT_EQ(panel->entries().size(), 2u) << "hidden, not removed";
    // Only B comes back on disk. The refresh lists it again from the entry that was kept, and A
    // stays listed though its file is still gone.
    ASSERT_TRUE(writeTestFile(b, IdentityCube("B")));
    QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
    panelinput::settle();
    WaitForCheck();
    EXPECT_EQ(Labels(), (QStringList{"A", "B"}));
}

TEST_F(LutPanel, APaneDestroyedWhileItsCheckIsBlockedDoesNotWaitForIt)
{
    dialogs->toChoose = {Write("A.cube", IdentityCube("A"))};
    QTest::mouseClick(panel->loadButton(), Qt::LeftButton);
    panelinput::settle();
    // Closed before the refresh, so the check that it starts stops inside the gate and stays
    // there.
    gate->Close();
    QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
    panelinput::settle();
    ASSERT_TRUE(gate->WaitUntilHeld()) << "the check is blocked in the file test";
    // Released only after the pane (and the panel) are gone.
    doc->Detach(pane.get());
    pane.reset();
    panel = nullptr;
    {
        // The count is written by the checking thread, so it is read under the lock. The inner
        // block gives the lock back before Open, which takes the same mutex and would otherwise
        // deadlock.
        std::lock_guard<std::mutex> held(gate->lock);
        EXPECT_EQ(gate->waiting, 1) << "the destructor returned while the check was still held";
    }
    gate->Open();
    EXPECT_TRUE(gate->WaitUntilGone());
    // Handles whatever the released check has posted, to show that a late result does no harm once
    // its panel is gone.
    panelinput::settle(); // a result posted meanwhile reaches no one
}

} // namespace

namespace {

TEST_F(LutPanel, AStoredListWithGapsIsReadInItsOrderAndSavedRenumbered)
{
    {
        auto key = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser,
                                               QStringLiteral("Software\\Kerbo Systems\\Pixalto Velmora\\RecentLUTs"), true);
        ASSERT_TRUE(key);
        // Writes one stored entry by hand. A null time leaves that field out altogether, which is
        // not the same as a time of 0.
        auto entry = [&](const char* name, const char* path, const char* time) {
            key->setChildValue(QString::fromLatin1(name), QStringLiteral("filename"),
                               platform::SettingsValue::fromString(QString::fromLatin1(path)));
            if (time)
                key->setChildValue(QString::fromLatin1(name), QStringLiteral("lastusedtime"),
                                   platform::SettingsValue::fromString(QString::fromLatin1(time)));
        };
        // Written out of order and with gaps. Sorted as text LUTFile10 would come first, so the
        // expected order shows that the number in the name is compared.
        entry("LUTFile10", "/luts/Ten.cube", "10");
        entry("LUTFile3", "/luts/Three.cube", "3");
        entry("LUTFile5", "/luts/NoTime.cube", nullptr);
        ASSERT_EQ(key->flush(), platform::SettingsError::kOk);
    }
    MakePane();
    const RecentLUTMap entries = panel->entries();
    // The test never creates these files, yet two entries load: a missing file can hide an entry
    // but does not remove it. NoTime is dropped because its time is absent.
    ASSERT_EQ(entries.size(), 2u) << "an entry without its time is not loaded";
    EXPECT_EQ(entries.begin()->second->filePath, QStringLiteral("/luts/Three.cube")) << "3 comes before 10";
    const auto stored = Stored();
    // Building the pane is enough to save the list again, numbered from 0, and the old names with
    // their gaps are gone.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.at("LUTFile0"), QStringLiteral("/luts/Three.cube"));
    EXPECT_EQ(stored.at("LUTFile1"), QStringLiteral("/luts/Ten.cube"));
}

// The program's own questions, answered by clicking in the open box.
TEST_F(LutPanel, TheMissingFileQuestionShowsThePathWithTheRemoveBoxTicked)
{
    const std::shared_ptr<ILutPanelDialogs> real = MakeLutPanelDialogs();
    for (bool untick : {false, true}) {
        SCOPED_TRACE(untick);
        bool seen = false;
        // The question blocks until it is answered, so the answer is queued beforehand and runs
        // inside the dialog's own event loop. That also makes the captured references valid, as
        // the call below does not return before the box is closed.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<CCustomMsgBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            seen = true;
            EXPECT_TRUE(box->messageStatic()->GetText().contains(QStringLiteral("/gone/Film.cube")));
            QCheckBox* check = box->showAgainBox();
            ASSERT_TRUE(check);
            EXPECT_EQ(check->text().trimmed(), QStringLiteral("Remove LUT file from the list."));
            EXPECT_TRUE(check->isChecked()) << "ticked when it opens";
            // Clicks near the left edge at half height, where the tick box is, and not in the
            // middle of a widget that may be wider than its text.
            if (untick)
                QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(4, check->height() / 2));
            QTest::mouseClick(box->button(dialogresult::IDOK), Qt::LeftButton);
        });
        // The result is the state of the box at OK: left ticked it is true and the entry is to be
        // removed, unticked it is false.
        EXPECT_EQ(real->AskRemoveMissing(panel, QStringLiteral("/gone/Film.cube")), !untick);
        // Fails when the queued code never found the box, which the returned value alone would not
        // show.
        EXPECT_TRUE(seen);
    }
}

TEST_F(LutPanel, TheButtonsAndTheAddedNoticeAreDrawnInTheProgramsSkin)
{
    // Just inside the border, away from the label.
    for (const char* name : {"LoadLuts", "RemoveLut"}) {
        auto* button = panel->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        // The colour is taken from the drawn widget, so a style that ignores the skin is noticed.
        // Lightness runs from 0 to 255, and a value below 90 counts as dark.
        const QColor face = button->grab().toImage().pixelColor(3, 3);
        EXPECT_LT(face.lightness(), 90) << name << " " << face.name().toStdString();
    }

    const std::shared_ptr<ILutPanelDialogs> real = MakeLutPanelDialogs();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<CCustomMsgBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box) << "the program's own message box";
        seen = true;
        EXPECT_EQ(box->messageStatic()->GetText(), QStringLiteral("The selected LUT(s) have been added to the list."));
        const QImage shot = box->grab().toImage();
        // Halfway across and four pixels above the lower edge, to read the background of the box
        // itself.
        const QColor back = shot.pixelColor(shot.width() / 2, shot.height() - 4);
        EXPECT_LT(back.lightness(), 90) << back.name().toStdString();
        QTest::mouseClick(box->button(dialogresult::IDOK), Qt::LeftButton);
    });
    real->TellAdded(panel);
    EXPECT_TRUE(seen);
}

} // namespace
