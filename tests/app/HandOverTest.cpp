#include "FrameFixture.h"

#include "app/SingleInstance.h"
#include "common/RunEventsUntil.h"
#include "core/CCommandLineManager.h"
#include "document/CProject.h"
#include "uicontrols/CCustomBaseDlg.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

using namespace dialogresult;

namespace {

QJsonObject messageOf(std::initializer_list<std::pair<int, QString>> records)
{
    QJsonArray list;
    for (const auto& [kind, path] : records)
        list.append(QJsonObject{{"kind", kind}, {"path", path}});
    return QJsonObject{{"activationToken", "t"}, {"records", list}};
}

class HandOverTest : public FrameTest {
protected:
    QString write(const QString& name, const QByteArray& bytes = "x")
    {
        return Fixtures::Write(projects() + u'/' + name, bytes);
    }
};

} // namespace

TEST_F(HandOverTest, TheRequestBecomesRecordsWithPacksWinning)
{
    CParameterInfo request;
    request.kind = CParameterInfo::OpenProjectAndImport;
    request.projectPath = QStringLiteral("/p/a.mtrpx");
    request.mediaFiles = QStringList{QStringLiteral("/m/1.mp4"), QStringLiteral("/m/2.png")};
    EXPECT_EQ(HandOver::RecordsOf(request),
              (std::vector<HandOverRecord>{{2, "/p/a.mtrpx"}, {2, "/m/1.mp4"}, {2, "/m/2.png"}}));
    request.kind = CParameterInfo::InstallPacks;
    request.contentPacks = QStringList{QStringLiteral("/k/1.vmcp"), QStringLiteral("/k/2.vmcp")};
    EXPECT_EQ(HandOver::RecordsOf(request), (std::vector<HandOverRecord>{{3, "/k/1.vmcp"}, {3, "/k/2.vmcp"}}));
    request.kind = CParameterInfo::Nothing;
    EXPECT_TRUE(HandOver::RecordsOf(request).empty());
    // Paths that named no file travel too, after the rest, so that the
    // running editor can say so.
    request.missingFiles = QStringList{QStringLiteral("/p/gone.vmpx")};
    EXPECT_EQ(HandOver::RecordsOf(request), (std::vector<HandOverRecord>{{4, "/p/gone.vmpx"}}));
    request.kind = CParameterInfo::InstallPacks;
    EXPECT_EQ(HandOver::RecordsOf(request),
              (std::vector<HandOverRecord>{{3, "/k/1.vmcp"}, {3, "/k/2.vmcp"}, {4, "/p/gone.vmpx"}}));

    // What the sender makes, the receiver reads back.
    const std::vector<HandOverRecord> records{{1, write("a.vmpx")}};
    QString token;
    std::vector<HandOverRecord> read;
    ASSERT_TRUE(HandOver::Parse(HandOver::Message("tok", records), &token, &read));
    EXPECT_EQ(token, "tok");
    EXPECT_EQ(read, records);
}

TEST_F(HandOverTest, HostileMessagesAreRefusedWhole)
{
    const QString project = write("a.vmpx");
    const QString media = write("clip.mp4");
    const QString pack = write("p.vmcp");
    QJsonArray thousands;
    for (int i = 0; i < HandOver::kMaxRecords + 1; ++i)
        thousands.append(QJsonObject{{"kind", 0}, {"path", media}});
    const std::pair<const char*, QJsonObject> cases[] = {
        {"no records", QJsonObject{{"activationToken", "t"}}},
        {"records not a list", QJsonObject{{"records", 3}}},
        {"kind 7", messageOf({{7, media}})},
        {"relative path of a missing file", messageOf({{4, "gone.vmpx"}})},
        {"overlong path of a missing file", messageOf({{4, "/" + QString(HandOver::kMaxPathLength, u'a')}})},
        {"kind -1", messageOf({{-1, media}})},
        {"relative path", messageOf({{0, "clip.mp4"}})},
        {"missing file", messageOf({{0, projects() + "/gone.mp4"}})},
        {"a folder", messageOf({{1, projects()}})},
        {"wrong extension for a project", messageOf({{1, media}})},
        {"wrong extension for a pack", messageOf({{3, project}})},
        {"one bad record among good ones", messageOf({{0, media}, {0, "/etc/passwd"}})},
        {"overlong path", messageOf({{0, "/" + QString(HandOver::kMaxPathLength, u'a')}})},
        {"thousands of records", QJsonObject{{"records", thousands}}},
        {"kind not a number", QJsonObject{{"records", QJsonArray{QJsonObject{{"kind", "0"}, {"path", media}}}}}},
    };
    for (const auto& [what, message] : cases) {
        SCOPED_TRACE(what);
        QString token;
        std::vector<HandOverRecord> records;
        EXPECT_FALSE(HandOver::Parse(message, &token, &records));
        EXPECT_TRUE(records.empty());
    }
    QString token;
    std::vector<HandOverRecord> records;
    EXPECT_TRUE(HandOver::Parse(messageOf({{3, pack}, {3, pack}}), &token, &records));
    EXPECT_EQ(records.size(), 2u);
}

TEST_F(HandOverTest, AProjectOpensUnlessTheSaveQuestionIsCancelledOrAProduceRuns)
{
    makeFrame();
    const QString older = write("old.mtrpx", Fixtures::ProjectBytes());
    const QString media = write("clip.mp4");
    const auto before = current();

    // A produce hides the frame: the rendering message, nothing changes.
    CMontaroFrame::SetProducing(true);
    EXPECT_FALSE(HandOver::Receive(frame(), {}, {{1, older}}));
    CMontaroFrame::SetProducing(false);
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_TRUE(dialogs().messages[0].text.contains(QStringLiteral("is rendering a video")));
    EXPECT_EQ(current(), before);

    // A cancelled save question opens nothing.
    edit();
    dialogs().messages.clear();
    dialogs().messageAnswers = {IDCANCEL};
    EXPECT_FALSE(HandOver::Receive(frame(), {}, {{2, older}, {2, media}}));
    EXPECT_EQ(current(), before);

    // Without arguments the frame is only raised, maximised as its own
    // message for a second start shows it, also from minimised.
    frame().showMinimized();
    EXPECT_TRUE(HandOver::Receive(frame(), {}, {}));
    EXPECT_TRUE(frame().isVisible());
    EXPECT_TRUE(RunEventsUntil([&] { return frame().isMaximized() && !frame().isMinimized(); }));
    EXPECT_EQ(current(), before);

    dialogs().messageAnswers = {IDNO};
    EXPECT_TRUE(HandOver::Receive(frame(), {}, {{1, older}}));
    EXPECT_EQ(current()->fullPath, older);
}

// A second start whose command line names a file that is not there: the
// running editor says so in the box a first start shows, and still opens
// what is there.
TEST_F(HandOverTest, AHandedOverPathThatIsNotThereIsSaidSo)
{
    makeFrame();
    const QString gone = projects() + QStringLiteral("/gone.vmpx");
    const QString older = write("old.mtrpx", Fixtures::ProjectBytes());
    CParameterInfo request;
    CCommandLineManager::Classify(request, gone, {QStringLiteral("velmora-editor"), gone});
    QString token;
    std::vector<HandOverRecord> records;
    ASSERT_TRUE(HandOver::Parse(HandOver::Message({}, HandOver::RecordsOf(request)), &token, &records));
    const auto before = current();
    EXPECT_TRUE(HandOver::Receive(frame(), token, records));
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages[0].text, QStringLiteral("This file cannot be found:\n") + gone);
    EXPECT_EQ(current(), before);

    // The one that is there opens, and the box names the missing one; a
    // missing path that has appeared since is not said to be missing.
    const QString appeared = write("appeared.mp4");
    dialogs().messages.clear();
    EXPECT_TRUE(HandOver::Receive(frame(), {}, {{4, gone}, {1, older}, {4, appeared}}));
    ASSERT_GE(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages[0].text, QStringLiteral("This file cannot be found:\n") + gone);
    for (const auto& m : dialogs().messages)
        EXPECT_FALSE(m.text.contains(appeared)) << m.text.toStdString();
    EXPECT_EQ(current()->fullPath, older);
}
