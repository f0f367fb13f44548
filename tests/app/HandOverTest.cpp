/*
 * Checks how a second start of the editor passes its request to the one already running. A parsed
 * command line becomes a list of records, the records become one or more JSON messages, the
 * receiver parses and joins them again, and the frame acts on the result. The early tests need no
 * frame and follow the data through packing, refusal and joining; the last two build a frame and
 * look at its project and its message boxes. Parsing checks the disk, so the tests first write the
 * files they name under the fixture's projects folder.
 */
#include "FrameFixture.h"

#include "app/SingleInstance.h"
#include "common/RunEventsUntil.h"
#include "core/CCommandLineManager.h"
#include "document/CProject.h"
#include "uicontrols/CCustomBaseDlg.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "platform/LocalInstance.h"

#include <functional>

using namespace dialogresult;

namespace {

// Builds a message by hand instead of through HandOver::Message, so a test can give kinds and
// paths the sender would not make. It sets no request id, part or part count.
QJsonObject messageOf(std::initializer_list<std::pair<int, QString>> records)
{
    QJsonArray list;
    for (const auto& [kind, path] : records)
        list.append(QJsonObject{{"kind", kind}, {"path", path}});
    return QJsonObject{{"activationToken", "t"}, {"records", list}};
}

class HandOverTest : public FrameTest {
protected:
    // Returns the full path of the file. One byte is enough where only parsing is tested, as
    // parsing goes by path, extension and presence; a test that opens the project passes real
    // project bytes.
    QString write(const QString& name, const QByteArray& bytes = "x")
    {
        return Fixtures::Write(projects() + u'/' + name, bytes);
    }
};

} // namespace

TEST_F(HandOverTest, TheRequestBecomesRecordsWithPacksWinning)
{
    CParameterInfo request;
    // The kind numbers in these tests: 0 for media, 1 for a project, 2 for a project together with
    // its media, 3 for a pack, 4 for a path with no file. Here the project comes first and its
    // media follow, all as kind 2.
    request.kind = CParameterInfo::OpenProjectAndImport;
    request.projectPath = QStringLiteral("/p/a.mtrpx");
    request.mediaFiles = QStringList{QStringLiteral("/m/1.mp4"), QStringLiteral("/m/2.png")};
    EXPECT_EQ(HandOver::RecordsOf(request),
              (std::vector<HandOverRecord>{{2, "/p/a.mtrpx"}, {2, "/m/1.mp4"}, {2, "/m/2.png"}}));
    // The project and media paths stay set, yet only the packs come out: the kind of the request
    // picks the lists that are read.
    request.kind = CParameterInfo::InstallPacks;
    request.contentPacks = QStringList{QStringLiteral("/k/1.vmcp"), QStringLiteral("/k/2.vmcp")};
    EXPECT_EQ(HandOver::RecordsOf(request), (std::vector<HandOverRecord>{{3, "/k/1.vmcp"}, {3, "/k/2.vmcp"}}));
    // All three lists are still filled here, so the empty result comes from the kind alone.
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
    // The record names a file that was really written, since parsing looks for it on the disk.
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
    // Each record is valid by itself, so one more than kMaxRecords is the only ground for refusal.
    for (int i = 0; i < HandOver::kMaxRecords + 1; ++i)
        thousands.append(QJsonObject{{"kind", 0}, {"path", media}});
    // An overlong path is a slash plus kMaxPathLength letters, one character past the limit. Kind
    // 4 needs no file, but its path must still be absolute and within that limit.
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
        {"kind past any int", QJsonObject{{"records", QJsonArray{QJsonObject{{"kind", 1e300}, {"path", media}}}}}},
    };
    for (const auto& [what, message] : cases) {
        SCOPED_TRACE(what);
        QString token;
        std::vector<HandOverRecord> records;
        EXPECT_FALSE(HandOver::Parse(message, &token, &records));
        // Holds also for the case whose first record is good: a refusal must not hand out the
        // records read before the bad one.
        EXPECT_TRUE(records.empty());
    }
    QString token;
    std::vector<HandOverRecord> records;
    // The accepted counterpart, built by the same helper as most cases above. A path given twice
    // is kept twice; parsing does not merge duplicates.
    EXPECT_TRUE(HandOver::Parse(messageOf({{3, pack}, {3, pack}}), &token, &records));
    EXPECT_EQ(records.size(), 2u);
}

// A request of more records than one message carries travels in parts,
// each within the record count and the socket's size, and comes back
// whole and in order.  Long paths split by size before the count.
TEST_F(HandOverTest, ALongRequestTravelsInBoundedPartsAndComesBackWhole)
{
    const QString media = write("clip.mp4");
    // A path of some 3,000 characters, under folders of long names.
    QString deep = projects();
    // Fifteen folders of 200 letters and a slash each add 15 * 201 = 3015 characters, while each
    // single name stays short enough for common file systems.
    for (int i = 0; i < 15; ++i)
        deep += u'/' + QString(200, QChar(u'a' + i));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString longPath = Fixtures::Write(deep + QStringLiteral("/clip.mp4"), "x");
    // count leaves out the one missing path that the loop appends; parts is the number of messages
    // expected.
    struct Case {
        const char* what;
        int count;
        QString path;
        size_t parts;
    };
    // 5000 records and the missing one make 5001 in two parts, so a message must hold at least
    // 2501. The 401 records of the last case are well below that, and at over 3000 characters a
    // path they pass 1.2 million characters: there the size makes the split.
    const Case cases[] = {
        {"a few", 3, media, 1},
        // With the missing path after them: exactly what one message holds.
        {"the records one message holds", HandOver::kMaxRecords - 1, media, 1},
        {"five thousand", 5000, media, 2},
        {"long paths that fill a message before its count", 400, longPath, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HandOverRecord> records(size_t(c.count), HandOverRecord{0, c.path});
        records.push_back({4, projects() + QStringLiteral("/gone.mp4")});
        const std::vector<QJsonObject> messages = HandOver::Messages("tok", records, "req-1");
        EXPECT_EQ(messages.size(), c.parts);
        // A new assembly for each case, so that the count of open requests at the end speaks of
        // this request alone.
        HandOver::PartAssembly assembly;
        std::vector<HandOverRecord> whole;
        for (size_t i = 0; i < messages.size(); ++i) {
            EXPECT_LE(QJsonDocument(messages[i]).toJson(QJsonDocument::Compact).size() + 4,
                      platform::LocalInstance::kMaxMessageBytes);
            QString token;
            std::vector<HandOverRecord> part;
            HandOver::Part place;
            ASSERT_TRUE(HandOver::Parse(messages[i], &token, &part, &place)) << i;
            EXPECT_LE(part.size(), size_t(HandOver::kMaxRecords));
            EXPECT_EQ(place.parts, int(messages.size()));
            // Take works on token and part in place: when it answers Whole, part holds the records
            // of the entire request, not just those of the last message. A request of one message
            // is Whole at once.
            const auto outcome = assembly.Take(place, &token, &part);
            EXPECT_EQ(outcome, i + 1 < messages.size() ? HandOver::PartAssembly::Held : HandOver::PartAssembly::Whole);
            if (outcome == HandOver::PartAssembly::Whole) {
                EXPECT_EQ(token, "tok");
                whole = std::move(part);
            }
        }
        EXPECT_EQ(whole, records);
        EXPECT_EQ(assembly.OpenRequests(), 0);
    }
}

TEST_F(HandOverTest, PartsOutOfTheirOrderOrBoundsAreRefused)
{
    const QString media = write("clip.mp4");
    const std::vector<HandOverRecord> records(5000, HandOverRecord{0, media});
    const std::vector<QJsonObject> messages = HandOver::Messages("tok", records, "req-1");
    ASSERT_EQ(messages.size(), 2u);
    // Gives -1 when parsing refuses the message, so that a test can tell this from a refusal by
    // the assembly, which sees only parsed messages.
    auto take = [](HandOver::PartAssembly& assembly, const QJsonObject& message) {
        QString token;
        std::vector<HandOverRecord> part;
        HandOver::Part place;
        if (!HandOver::Parse(message, &token, &part, &place))
            return -1;
        return int(assembly.Take(place, &token, &part));
    };
    {
        // The last part of a request that never began.
        HandOver::PartAssembly assembly;
        EXPECT_EQ(take(assembly, messages[1]), HandOver::PartAssembly::Refused);
    }
    {
        // A part again: the request is dropped, its last part finds nothing.
        HandOver::PartAssembly assembly;
        EXPECT_EQ(take(assembly, messages[0]), HandOver::PartAssembly::Held);
        // A first part sent again is held once more, not refused.
        EXPECT_EQ(take(assembly, messages[0]), HandOver::PartAssembly::Held);
        // Parts count from 0, so this turns part 1 of 2 into part 2 of 3. That is within bounds
        // and parses; the assembly refuses it, as part 1 was skipped and the count differs from
        // the one held.
        QJsonObject skipped = messages[1];
        skipped["parts"] = 3;
        skipped["part"] = 2;
        EXPECT_EQ(take(assembly, skipped), HandOver::PartAssembly::Refused);
        // This part would have completed the request, but the refusal before it threw away what
        // was held.
        EXPECT_EQ(take(assembly, messages[1]), HandOver::PartAssembly::Refused);
        EXPECT_EQ(assembly.OpenRequests(), 0);
    }
    {
        // Requests that never end: only the newest few are held.
        HandOver::PartAssembly assembly;
        // The ids run from req-0 to req-(kMaxOpen + 1), two more than fit. A new request is still
        // accepted when the table is full, and the oldest give way, here req-0 and req-1.
        for (int i = 0; i < HandOver::PartAssembly::kMaxOpen + 2; ++i) {
            QJsonObject first = messages[0];
            first["request"] = QStringLiteral("req-%1").arg(i);
            EXPECT_EQ(take(assembly, first), HandOver::PartAssembly::Held);
        }
        EXPECT_EQ(assembly.OpenRequests(), HandOver::PartAssembly::kMaxOpen);
        QJsonObject newest = messages[1];
        newest["request"] = QStringLiteral("req-%1").arg(HandOver::PartAssembly::kMaxOpen + 1);
        EXPECT_EQ(take(assembly, newest), HandOver::PartAssembly::Whole);
        QJsonObject oldest = messages[1];
        oldest["request"] = QStringLiteral("req-0");
        EXPECT_EQ(take(assembly, oldest), HandOver::PartAssembly::Refused);
    }
    // A place out of bounds refuses the message before any record is read.
    const std::pair<const char*, std::function<void(QJsonObject&)>> bad[] = {
        {"more parts than a request may have", [](QJsonObject& m) { m["parts"] = HandOver::kMaxParts + 1; }},
        {"a part past the last", [](QJsonObject& m) { m["part"] = 2; }},
        {"a negative part", [](QJsonObject& m) { m["part"] = -1; }},
        {"a part that is not whole", [](QJsonObject& m) { m["part"] = 0.5; }},
        {"a count past any int", [](QJsonObject& m) { m["parts"] = 1e300; }},
        {"no request id", [](QJsonObject& m) { m.remove("request"); }},
        {"an empty request id", [](QJsonObject& m) { m["request"] = ""; }},
        {"an overlong request id", [](QJsonObject& m) { m["request"] = QString(65, u'r'); }},
        {"a place without its count", [](QJsonObject& m) { m.remove("parts"); }},
    };
    for (const auto& [what, change] : bad) {
        SCOPED_TRACE(what);
        // Each change works on its own copy of part 0 of 2, so one field is wrong at a time. The
        // expected -1 shows that parsing refuses it, before the assembly is asked.
        QJsonObject message = messages[0];
        change(message);
        HandOver::PartAssembly assembly;
        EXPECT_EQ(take(assembly, message), -1);
    }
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
    // The flag is set on the class, not on this frame, and must be cleared or the calls below
    // would be refused too.
    CMontaroFrame::SetProducing(false);
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_TRUE(dialogs().messages[0].text.contains(QStringLiteral("is rendering a video")));
    EXPECT_EQ(current(), before);

    // A cancelled save question opens nothing.
    edit();
    // The edit leaves unsaved work, so opening another project asks first. Cancel drops the whole
    // request, the media along with the project.
    dialogs().messages.clear();
    dialogs().messageAnswers = {IDCANCEL};
    EXPECT_FALSE(HandOver::Receive(frame(), {}, {{2, older}, {2, media}}));
    EXPECT_EQ(current(), before);

    // Without arguments the frame is only raised, maximised as its own
    // message for a second start shows it, also from minimised.
    frame().showMinimized();
    EXPECT_TRUE(HandOver::Receive(frame(), {}, {}));
    EXPECT_TRUE(frame().isVisible());
    // The window state changes through events, so it is waited for. Both flags are checked because
    // a Qt window can be maximised and minimised at once.
    EXPECT_TRUE(RunEventsUntil([&] { return frame().isMaximized() && !frame().isMinimized(); }));
    EXPECT_EQ(current(), before);

    // The edit is still unsaved, so the question comes again; No opens the project without saving.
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
    // Starts from the arguments, program name first, so that the missing path passes through every
    // step from command line to message box.
    CCommandLineManager::Classify(request, gone, {QStringLiteral("velmora-editor"), gone});
    QString token;
    std::vector<HandOverRecord> records;
    ASSERT_TRUE(HandOver::Parse(HandOver::Message({}, HandOver::RecordsOf(request)), &token, &records));
    const auto before = current();
    // Reporting a missing file counts as success, even when the request held nothing to open.
    EXPECT_TRUE(HandOver::Receive(frame(), token, records));
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages[0].text, QStringLiteral("This file cannot be found:\n") + gone);
    EXPECT_EQ(current(), before);

    // The one that is there opens, and the box names the missing one; a
    // missing path that has appeared since is not said to be missing.
    const QString appeared = write("appeared.mp4");
    dialogs().messages.clear();
    // Presence is looked up again on receipt: the kind 4 record whose file now exists is left out
    // of the box. The box comes first, though a project is also opened.
    EXPECT_TRUE(HandOver::Receive(frame(), {}, {{4, gone}, {1, older}, {4, appeared}}));
    ASSERT_GE(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages[0].text, QStringLiteral("This file cannot be found:\n") + gone);
    // Opening the project may bring further messages, so all of them are searched.
    for (const auto& m : dialogs().messages)
        EXPECT_FALSE(m.text.contains(appeared)) << m.text.toStdString();
    EXPECT_EQ(current()->fullPath, older);
}
