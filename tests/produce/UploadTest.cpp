/*
 * Runs both uploaders against a fake video service and compares what the service received, what
 * the callback was told and which share pages were opened. A rig writes a random video and a token
 * file, then runs an uploader on a worker thread while the test's own thread serves the fake, so
 * results are read after that thread has been joined. Tests set faults on the fake between
 * building the rig and running the upload: dropped connections, refused pieces, a changed token or
 * altered answers. The request log then shows order and count of the calls. The last test goes
 * through the whole produce task, from settings file to share page.
 */
#include "common/TempDir.h"
#include "FakeProduceDialogs.h"
#include "FakeVideoService.h"

#include "produce/CVimeoUploader.h"
#include "produce/CYouTubeUploader.h"
#include "produce/CWebServiceSettings.h"
#include "platform/Trace.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QRandomGenerator>
#include <QTest>
#include <gtest/gtest.h>

#include <json/json.h>

#include <atomic>
#include <thread>

namespace {

// The produce task's side of an upload, as a test sees it.
struct Recorder : IUploadFileCallback {
    // Filled from the worker thread without a lock, which works because the tests read it after
    // RunWhileServing has joined that thread.
    std::vector<int> percents;
    // Above any percentage, so nothing is cancelled unless a test lowers it.
    int cancelAtPercent = 1000;
    std::atomic<bool> cancel{false};
    // Counts status calls, so tests can insist on exactly one final report per upload, whatever
    // faults came before.
    int reports = 0;
    UploadFileStatus status;
    void OnUploadProgress(int percent) override
    {
        // Records first and then decides on the cancel, so the percentage that triggered it is in
        // the list as well.
        percents.push_back(percent);
        if (percent >= cancelAtPercent)
            cancel.store(true);
    }
    bool ShouldContinueUpload() override { return !cancel.load(); }
    void OnUploadStatus(const UploadFileStatus* s) override
    {
        ++reports;
        // Copies the status, so the test doesn't depend on how long the caller's object lives.
        status = *s;
    }
};

// Runs an upload on a thread of its own while this one serves.
bool RunWhileServing(const std::function<bool()>& upload)
{
    bool result = false;
    std::atomic<bool> done{false};
    // The upload blocks its thread, and the fake needs this thread's event loop to answer it; run
    // here directly, the upload would wait for a service that can't run.
    std::thread worker([&] {
        result = upload();
        done.store(true);
    });
    // Waits by running the event loop, which is what lets the fake serve. The limit is two
    // minutes.
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 120000);
    // Has to come before result is read, since result is a plain bool written by the worker, and
    // before the thread object goes, since destroying a joinable std::thread ends the program.
    worker.join();
    EXPECT_TRUE(finished);
    return result;
}

QByteArray RandomBytes(qsizetype n)
{
    // Random content makes a piece that is repeated, skipped or out of place change the hash; with
    // a video of equal bytes, such a mistake could go unnoticed.
    QByteArray bytes(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Hex digests keep a failed comparison down to 64 characters a side instead of the whole video.
QByteArray Sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

Json::Value ParseJson(const QByteArray& text)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // A body that doesn't parse fails the test but doesn't stop it, so the checks that follow run
    // on whatever value was left in root.
    EXPECT_TRUE(reader->parse(text.constData(), text.constData() + text.size(), &root, &errors)) << text.toStdString();
    return root;
}

// One service's account on the fake, the tokens in a store of the test's.
struct UploadRig {
    TempHome home;
    FakeVideoService fake;
    QString video;
    QByteArray bytes;
    QString storeFile;
    QList<QUrl> opened;

    // A negative expiresIn stores a token that has already run out: -10 means ten seconds ago.
    explicit UploadRig(qsizetype size, qint64 expiresIn = 3600)
    {
        video = home.file(QStringLiteral("out/movie.mp4"));
        bytes = RandomBytes(size);
        writeTestFile(video, bytes);
        storeFile = home.file(QStringLiteral("config/tokens.json"));
        platform::ServiceTokens tokens;
        // Takes the tokens the fake accepts at this moment. A test that changes fake.accessToken
        // after building the rig therefore leaves an unexpired token in the store that the service
        // refuses.
        tokens.accessToken = platform::SecretString(fake.accessToken);
        tokens.refreshToken = platform::SecretString(fake.refreshToken);
        tokens.expiresAt = QDateTime::currentSecsSinceEpoch() + expiresIn;
        platform::TokenStore(storeFile).store(QStringLiteral("svc"), tokens);
    }
    UploadAccount account(const char* tokenPath)
    {
        // Opens a second store on the same file. What an uploader refreshes or forgets can then be
        // read by the test through a store of its own.
        UploadAccount a{OAuthService{}, platform::TokenStore(storeFile)};
        // Must match the key the constructor stored under, or the uploader finds no tokens.
        a.service.storeKey = QStringLiteral("svc");
        a.service.clientId = QStringLiteral("client");
        a.service.tokenUrl = fake.base().resolved(QUrl(QString::fromLatin1(tokenPath)));
        return a;
    }
    ProduceUploadInfo info() const
    {
        ProduceUploadInfo i;
        // Quotes, a backslash and letters outside ASCII, so a title that is badly escaped or
        // wrongly encoded in the JSON would not compare equal.
        i.title = QStringLiteral("A \"quoted\" \\ title – ünïcödé");
        i.description = QStringLiteral("Line one\nline two");
        i.keywords = QStringLiteral("a, b,,c");
        // A Vimeo privacy value. YouTube runs carry it along too, unless the test sets a category
        // id itself.
        i.category = QStringLiteral("anybody");
        i.uploadFile = video;
        return i;
    }
    bool runVimeo(const ProduceUploadInfo& i, Recorder* r, quint64 piece = 100000, int attempts = 4)
    {
        VimeoEndpoints e;
        e.api = fake.base();
        e.upload = fake.base();
        CVimeoUploader up(account("/oauth/access_token"), e);
        up.SetPieceSize(piece);
        // The first number bounds the further tries after a fault that moves nothing: with 2, a
        // piece goes out three times in all before the upload fails.
        up.SetResumePolicy({attempts, 0, 0});
        // Records the share pages in place of opening them, so a run starts no browser.
        up.SetUrlOpener([this](const QUrl& u, int) { opened << u; });
        // The uploader is a local of this method, so by the time a test looks at the fake, it has
        // been destroyed and its connections with it.
        return RunWhileServing([&] { return up.Run(i, r); });
    }
    bool runYouTube(const ProduceUploadInfo& i, Recorder* r, quint64 piece = 256 * 1024, int attempts = 4)
    {
        YouTubeEndpoints e;
        e.api = fake.base();
        CYouTubeUploader up(account("/token"), e);
        // The default is 256 KiB because YouTube's resumable protocol wants every piece but the
        // last to be a multiple of that.
        up.SetPieceSize(piece);
        up.SetResumePolicy({attempts, 0, 0});
        up.SetUrlOpener([this](const QUrl& u, int) { opened << u; });
        return RunWhileServing([&] { return up.Run(i, r); });
    }
};

enum Service { Vimeo, YouTube };
const char* Name(Service s)
{
    return s == Vimeo ? "Vimeo" : "YouTube";
}

} // namespace

TEST(UploadTransport, ProgressRoundsToTheNearestPercent)
{
    // Halves round up: 1 of 200 is 0.5% and gives 1, while 1 of 201 is just below and gives 0. A
    // size of 0 gives 0 even with a position of 5, so there is no division by zero. The last pair
    // is beyond 32 bits and must still come to 50.
    const struct {
        quint64 position, size;
        int percent;
    } cases[] = {{0, 0, 0}, {5, 0, 0}, {1, 3, 33}, {2, 3, 67}, {3, 3, 100}, {1, 200, 1}, {1, 201, 0},
                 {quint64(5) << 32, quint64(10) << 32, 50}};
    for (const auto& c : cases)
        EXPECT_EQ(CUploadTransport::ProgressPercent(c.position, c.size), c.percent) << c.position << "/" << c.size;
}

TEST(VimeoUploader, PiecesGrowTenfoldOnceForALargeVideo)
{
    // The limit is ten pieces. 10,000,000 bytes are exactly ten of 1,000,000 and keep the size;
    // one byte more makes it 10,000,000. It grows once and no further, even for 2^40 bytes. A
    // piece of 0 comes out as 10, as a piece of 1 grown tenfold would. The last row shows that the
    // 700,001-byte video of the resume test keeps pieces of 100,000.
    const struct {
        quint64 piece, size, used;
    } cases[] = {{1000000, 0, 1000000},           {1000000, 10000000, 1000000},
                 {1000000, 10000001, 10000000},   {1000000, quint64(1) << 40, 10000000},
                 {0, 100, 10},                    {100000, 700001, 100000}};
    for (const auto& c : cases)
        EXPECT_EQ(CVimeoUploader::PieceSizeFor(c.piece, c.size), c.used) << c.piece << " " << c.size;
}

TEST(UploadTransport, AnInterruptedUploadResumesAndTheServiceEndsWithTheExactBytes)
{
    // Pieces of 100,000 bytes for Vimeo and 256 KiB for YouTube over a
    // 700,001-byte video; the drops fall inside pieces.
    const struct {
        const char* what;
        // Positions in the video where the connection is cut. 262144 is the exact end of YouTube's
        // first piece of 256 KiB, but for Vimeo it lies inside the third piece, which runs from
        // 200,000 to 299,999.
        QList<qint64> drops;
        // HTTP statuses with which the fake refuses pieces, one piece for each entry.
        QList<int> failures;
    } cases[] = {
        {"no drop", {}, {}},
        {"a drop inside the first piece", {1000}, {}},
        {"drops inside two later pieces", {350123, 600000}, {}},
        {"a drop right at a piece's end", {262144}, {}},
        {"a busy server, then a drop", {400000}, {503}},
    };
    for (Service service : {Vimeo, YouTube}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Name(service)) + ": " + c.what);
            UploadRig s(700001);
            s.fake.dropAt = c.drops;
            s.fake.failPieces = c.failures;
            Recorder r;
            const bool ok = service == Vimeo ? s.runVimeo(s.info(), &r) : s.runYouTube(s.info(), &r);
            EXPECT_TRUE(ok) << r.status.message.toStdString();
            // The faults are dealt with inside the upload: the callback hears of one success and
            // of none of the drops.
            EXPECT_EQ(r.reports, 1);
            EXPECT_EQ(r.status.kind, UploadFileStatus::Success);
            EXPECT_EQ(r.status.code, 0);
            // Sizes first, so a lost or doubled stretch shows as a number before the digests
            // merely differ.
            EXPECT_EQ(s.fake.received.size(), s.bytes.size());
            EXPECT_EQ(Sha256(s.fake.received), Sha256(s.bytes));
            ASSERT_FALSE(r.percents.empty());
            EXPECT_EQ(r.percents.back(), 100);
            // The resume questions: one per drop or refused piece.
            const QList<QByteArray> log = s.fake.log();
            // After a fault the uploader can't know how much has arrived, so it asks the service
            // before sending on. The last case has one refusal and one drop, which makes two
            // questions.
            const qsizetype faults = c.drops.size() + c.failures.size();
            if (service == Vimeo) {
                // The tus protocol asks for the offset with HEAD on the upload address.
                EXPECT_EQ(log.count("HEAD /files/abc"), faults);
            } else {
                qsizetype questions = 0;
                // YouTube has no HEAD for this: the question is an empty piece whose Content-Range
                // has a star in place of the byte range, so it is told from a real piece by that
                // header.
                for (const FakeVideoService::Request& q : s.fake.requests)
                    questions += q.headers.value("content-range").startsWith("bytes */");
                EXPECT_EQ(questions, faults);
            }
        }
    }
}

TEST(UploadTransport, FaultsThatMoveNothingEndTheUploadAfterTheirBound)
{
    for (Service service : {Vimeo, YouTube}) {
        SCOPED_TRACE(Name(service));
        UploadRig s(300000);
        // Six refusals are more than the bound allows, so the list can't run out and let the
        // upload succeed.
        s.fake.failPieces = {503, 503, 503, 503, 503, 503};
        Recorder r;
        const bool ok = service == Vimeo ? s.runVimeo(s.info(), &r, 100000, 2)
                                         : s.runYouTube(s.info(), &r, 256 * 1024, 2);
        EXPECT_FALSE(ok);
        EXPECT_EQ(r.reports, 1);
        EXPECT_EQ(r.status.code, UploadCode::SendFailed);
        // The first try and two more.
        EXPECT_EQ(s.fake.failPieces.size(), 3);
        EXPECT_TRUE(s.opened.isEmpty());
    }
}

TEST(UploadTransport, ACancelDuringTheVideoStopsAtOnceWithTheCancelCode)
{
    for (Service service : {Vimeo, YouTube}) {
        SCOPED_TRACE(Name(service));
        // Large enough that 30 percent is reached well before the end, with plenty left that must
        // not be sent.
        UploadRig s(3000000);
        Recorder r;
        r.cancelAtPercent = 30;
        ProduceUploadInfo info = s.info();
        // Asks for a share page, so that the empty list of opened pages below is the cancel's
        // doing and not the default.
        info.shareFacebook = 1;
        const bool ok = service == Vimeo ? s.runVimeo(info, &r) : s.runYouTube(info, &r);
        EXPECT_FALSE(ok);
        EXPECT_EQ(r.reports, 1);
        EXPECT_EQ(r.status.kind, UploadFileStatus::Error);
        EXPECT_EQ(r.status.code, UploadFileStatus::kCancelledCode);
        EXPECT_EQ(r.status.message, QStringLiteral("User Canceled."));
        EXPECT_LT(s.fake.received.size(), s.bytes.size());
        // Nothing after the piece that was going out: no question, no
        // share.  The uploader is gone, and every connection it made has
        // reached the service and ended.
        ASSERT_TRUE(s.fake.settle());
        const QList<QByteArray> log = s.fake.log();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.back().startsWith(service == Vimeo ? "PATCH" : "PUT")) << log.back().toStdString();
        EXPECT_TRUE(s.opened.isEmpty());
    }
}

TEST(VimeoUploader, TheVideoIsMadeWithItsDetailsAndTaggedWhereTheServiceSays)
{
    // One privacy value that needs a password and one that doesn't. The password is set in both
    // runs, and must be left out of the request for "anybody".
    for (const char* privacy : {"anybody", "password"}) {
        SCOPED_TRACE(privacy);
        UploadRig s(12345);
        ProduceUploadInfo info = s.info();
        info.category = QString::fromLatin1(privacy);
        info.password = QStringLiteral("pa\"ss");
        Recorder r;
        ASSERT_TRUE(s.runVimeo(info, &r)) << r.status.message.toStdString();
        // The order matters: quota, then the video entry, then tags, then bytes. There is a single
        // PATCH because 12,345 bytes fit into one piece of 100,000.
        EXPECT_EQ(s.fake.log(), (QList<QByteArray>{"GET /me", "POST /me/videos", "PUT /videos/123/tags",
                                                   "PATCH /files/abc"}));
        const Json::Value create = ParseJson(s.fake.createBody);
        EXPECT_EQ(QString::fromStdString(create["name"].asString()), info.title);
        EXPECT_EQ(QString::fromStdString(create["description"].asString()), info.description);
        // The record's category field carries the privacy choice for Vimeo.
        EXPECT_EQ(create["privacy"]["view"].asString(), privacy);
        EXPECT_EQ(create["upload"]["approach"].asString(), "tus");
        EXPECT_EQ(create["upload"]["size"].asUInt64(), 12345u);
        EXPECT_EQ(create.isMember("password"), std::string(privacy) == "password");
        if (create.isMember("password")) {
            EXPECT_EQ(create["password"].asString(), "pa\"ss");
        }
        // The keywords go out as one name, commas and all, unlike the YouTube upload, which splits
        // them into tags.
        EXPECT_EQ(QString::fromStdString(ParseJson(s.fake.tagsBody)["name"].asString()), info.keywords);
        for (const FakeVideoService::Request& q : s.fake.requests) {
            // PATCH requests go to the upload address the service handed out, the others to the
            // API; just the latter may carry the token.
            if (q.method != "PATCH") {
                EXPECT_EQ(q.headers.value("authorization"), QByteArray("Bearer at-good"));
            } else {
                EXPECT_FALSE(q.headers.contains("authorization")) << "the token stays with the API";
            }
        }
        EXPECT_EQ(r.status.link, QStringLiteral("https://vimeo.example.test/123"));
    }
}

TEST(VimeoUploader, RefusalsAndBadAnswersEndWithTheirCodes)
{
    const struct {
        const char* what;
        // 0 leaves room for exactly 5000 bytes and must pass; -1 leaves 4999 and must fail.
        qint64 freeSpace; // relative to the video's size
        int createStatus;
        QByteArray createAnswer;
        QByteArray linkHost;
        int code;
        // The requests expected up to the refusal. The quota case stops before a video entry is
        // made, and the others stop before any byte is sent, since no PATCH is listed.
        QList<QByteArray> log;
    } cases[] = {
        {"a quota of exactly the size", 0, 201, {}, {}, 0, {}},
        {"a quota one byte short", -1, 201, {}, {}, UploadCode::NoSpace, {"GET /me"}},
        {"the daily limit", 0, 403, R"({"error":"x","error_code":4102})", {}, UploadCode::DailyLimit,
         {"GET /me", "POST /me/videos"}},
        {"another 403", 0, 403, R"({"error":"x","error_code":4101})", {}, UploadCode::Request,
         {"GET /me", "POST /me/videos"}},
        {"a 403 that is no JSON", 0, 403, "<html>", {}, UploadCode::Request, {"GET /me", "POST /me/videos"}},
        {"an answer without an upload link", 0, 201, R"({"uri":"/videos/123","link":"https://v.test/123"})", {},
         UploadCode::Request, {"GET /me", "POST /me/videos"}},
        {"an upload link on another host", 0, 201, {}, "http://127.0.0.2:9", UploadCode::Request,
         {"GET /me", "POST /me/videos"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UploadRig s(5000);
        s.fake.freeSpace = 5000 + c.freeSpace;
        s.fake.createStatus = c.createStatus;
        s.fake.createAnswer = c.createAnswer;
        s.fake.uploadLinkHost = c.linkHost;
        Recorder r;
        const bool ok = s.runVimeo(s.info(), &r);
        // Code 0 stands for success, so the return value and the reported code have to agree.
        EXPECT_EQ(ok, c.code == 0);
        EXPECT_EQ(r.reports, 1);
        EXPECT_EQ(r.status.code, c.code) << r.status.message.toStdString();
        // A refusal must come with a text to show, while a success may have an empty one.
        EXPECT_FALSE(r.status.message.isEmpty() && c.code != 0);
        // The accepted case lists no requests, so its log isn't compared.
        if (!c.log.isEmpty()) {
            EXPECT_EQ(s.fake.log(), c.log);
        }
    }
}

TEST(UploadTransport, TheAccountsTokenIsRefreshedWhenExpiredOrRefused)
{
    // The first two differ in the stored expiry time, which the client can see for itself. With
    // the two revoked ones the token looks valid, and the 401 is the first sign that it isn't.
    enum Start { Fresh, Expired, RevokedOnServer, RevokedAndRefused, RefreshRefused, NoTokens };
    const struct {
        const char* what;
        Start start;
        // The three failures share one code, NoToken, whether the grant was refused or there was
        // none to begin with.
        int code;
        bool tokensKept;
    } cases[] = {
        {"a fresh token goes straight to the API", Fresh, 0, true},
        {"an expired token is refreshed first", Expired, 0, true},
        {"a 401 refreshes once and sends again", RevokedOnServer, 0, true},
        {"a 401 whose refresh is refused", RevokedAndRefused, UploadCode::NoToken, false},
        {"a refused refresh forgets the tokens", RefreshRefused, UploadCode::NoToken, false},
        {"no tokens fail at once", NoTokens, UploadCode::NoToken, false},
    };
    for (Service service : {Vimeo, YouTube}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Name(service)) + ": " + c.what);
            UploadRig s(1000, c.start == Expired || c.start == RefreshRefused ? -10 : 3600);
            const QByteArray tokenPath = service == Vimeo ? "POST /oauth/access_token" : "POST /token";
            // The rig has already stored the old token with an hour to go, so the uploader sends
            // it and gets a 401.
            if (c.start == RevokedOnServer || c.start == RevokedAndRefused)
                s.fake.accessToken = "at-other";
            if (c.start == RevokedAndRefused)
                s.fake.refuseRefresh = true;
            if (c.start == RefreshRefused)
                s.fake.refuseRefresh = true;
            // Removes what the rig stored, through a store of its own on the same file.
            if (c.start == NoTokens)
                platform::TokenStore(s.storeFile).forget(QStringLiteral("svc"));
            Recorder r;
            const bool ok = service == Vimeo ? s.runVimeo(s.info(), &r) : s.runYouTube(s.info(), &r);
            EXPECT_EQ(ok, c.code == 0) << r.status.message.toStdString();
            EXPECT_EQ(r.status.code, c.code);
            const QList<QByteArray> log = s.fake.log();
            switch (c.start) {
            case Fresh: EXPECT_EQ(log.count(tokenPath), 0); break;
            // The refresh comes before any API call, so the expired token is never tried.
            case Expired: ASSERT_FALSE(log.isEmpty()); EXPECT_EQ(log.front(), tokenPath); break;
            case RevokedOnServer:
                ASSERT_GE(log.size(), 3);
                // The sequence is the refused request, the refresh, and the same request again.
                // Comparing the third entry with the first shows that the upload goes on where it
                // stopped and skips no step.
                EXPECT_EQ(log[1], tokenPath);
                EXPECT_EQ(log[2], log[0]) << "the refused request goes again";
                break;
            case RevokedAndRefused:
                ASSERT_EQ(log.size(), 2);
                EXPECT_EQ(log[1], tokenPath) << "no request after the refusal";
                break;
            // A single entry: without a new token, no API request is made at all.
            case RefreshRefused: EXPECT_EQ(log, QList<QByteArray>{tokenPath}); break;
            case NoTokens: EXPECT_TRUE(log.isEmpty()); break;
            }
            const auto stored = platform::TokenStore(s.storeFile).load(QStringLiteral("svc"));
            // A refused refresh also removes the stored tokens, so they aren't offered again at
            // the next upload.
            EXPECT_EQ(stored.has_value(), c.tokensKept);
            // The fresh case keeps its first access token; after a refresh the new one must have
            // been written to the file, not just used.
            if (stored && c.start != Fresh) {
                EXPECT_EQ(stored->accessToken.reveal(), QByteArray("at-fresh"));
            }
            if (stored) {
                // The refresh token must survive the rewrite, or the next expiry would force a new
                // sign-in.
                EXPECT_EQ(stored->refreshToken.reveal(), QByteArray("rt-good")) << "a refresh keeps the grant";
            }
        }
    }
}

TEST(YouTubeUploader, TheSessionCarriesTheDetailsAndTheAnswerGivesTheWatchPage)
{
    const struct {
        const char* keywords;
        // Commas split and blanks stay, so "a, b,,c" gives "a", " b" and "c", with the empty
        // stretch dropped. An empty text is the exception, giving one empty tag, while ",," gives
        // none.
        std::vector<std::string> tags;
    } tagCases[] = {{"a, b,,c", {"a", " b", "c"}}, {"", {""}}, {",,", {}}, {"one", {"one"}}};
    for (const auto& t : tagCases) {
        SCOPED_TRACE(t.keywords);
        UploadRig s(300000);
        ProduceUploadInfo info = s.info();
        info.keywords = QString::fromLatin1(t.keywords);
        info.category = QStringLiteral("22");
        info.isPrivate = 1;
        Recorder r;
        ASSERT_TRUE(s.runYouTube(info, &r)) << r.status.message.toStdString();
        const Json::Value body = ParseJson(s.fake.sessionBody);
        EXPECT_EQ(QString::fromStdString(body["snippet"]["title"].asString()), info.title);
        EXPECT_EQ(QString::fromStdString(body["snippet"]["description"].asString()), info.description);
        EXPECT_EQ(body["snippet"]["categoryId"].asString(), "22");
        EXPECT_EQ(body["status"]["privacyStatus"].asString(), "private");
        std::vector<std::string> tags;
        for (const Json::Value& v : body["snippet"]["tags"])
            tags.push_back(v.asString());
        EXPECT_EQ(tags, t.tags);
        // The session is the first request because the token is fresh; with an expired one a
        // refresh would come before it.
        const FakeVideoService::Request& session = s.fake.requests.front();
        // The whole video's size, not that of a piece: 300,000 bytes go out as 262,144 and then
        // 37,856.
        EXPECT_EQ(session.headers.value("x-upload-content-length"), QByteArray("300000"));
        EXPECT_EQ(session.target, QByteArray("/upload/youtube/v3/videos?uploadType=resumable&part=snippet,status,contentDetails"));
        EXPECT_EQ(r.status.link, QStringLiteral("https://www.youtube.com/watch?v=abc-_1"));
        EXPECT_EQ(Sha256(s.fake.received), Sha256(s.bytes));
    }
}

TEST(UploadTransport, SharePagesAreEncodedAndAMissingLinkIsSaid)
{
    for (Service service : {Vimeo, YouTube}) {
        for (bool withLink : {true, false}) {
            SCOPED_TRACE(std::string(Name(service)) + (withLink ? " with a link" : " without a link"));
            UploadRig s(1000);
            if (!withLink) {
                // The two services lose the link at different points. Vimeo's answer to the
                // creation still has the upload address but no page link; YouTube's last answer
                // has no video id to build a watch page from.
                if (service == Vimeo)
                    s.fake.createAnswer = R"({"uri":"/videos/123","upload":{"upload_link":")" + s.fake.base().toEncoded()
                        + R"(/files/abc"}})";
                else
                    s.fake.finalAnswer = R"({"kind":"youtube#video"})";
            }
            ProduceUploadInfo info = s.info();
            // Each sign would break a link if left as it is: "&" starts a new parameter, "#" cuts
            // off the rest as a fragment, and "%" reads as the start of an escape.
            info.title = QStringLiteral("Tom & Jerry #1 100%");
            info.shareFacebook = 1;
            info.shareTwitter = 1;
            Recorder r;
            ASSERT_TRUE(service == Vimeo ? s.runVimeo(info, &r) : s.runYouTube(info, &r));
            EXPECT_EQ(r.status.kind, UploadFileStatus::Success);
            // The video has arrived, so the upload still counts as a success; the message names
            // each share that could not be made, and no page is opened.
            if (!withLink) {
                EXPECT_TRUE(s.opened.isEmpty());
                EXPECT_TRUE(r.status.link.isEmpty());
                EXPECT_TRUE(r.status.message.contains(QStringLiteral("Failed to share video to Facebook!")));
                EXPECT_TRUE(r.status.message.contains(QStringLiteral("Failed to share video to Twitter!")));
                continue;
            }
            // Facebook's page comes first and Twitter's second, which the indexes below rely on.
            ASSERT_EQ(s.opened.size(), 2);
            const QString link = r.status.link;
            EXPECT_FALSE(link.isEmpty());
            EXPECT_TRUE(r.status.message.isEmpty());
            const QUrl facebook = s.opened[0], twitter = s.opened[1];
            EXPECT_EQ(facebook.scheme(), QStringLiteral("https"));
            EXPECT_EQ(facebook.path(), QStringLiteral("/sharer/sharer.php"));
            const QUrlQuery fq(facebook);
            // Full decoding is needed to compare with the plain text, because by default Qt leaves
            // some characters, such as an encoded percent sign, in their escaped form.
            EXPECT_EQ(fq.queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded), link);
            EXPECT_EQ(fq.queryItemValue(QStringLiteral("t"), QUrl::FullyDecoded), info.title);
            EXPECT_EQ(fq.queryItems().size(), 2) << "nothing in the title makes a parameter";
            EXPECT_EQ(twitter.scheme(), QStringLiteral("https"));
            // Title and link share one parameter, parted by a carriage return.
            EXPECT_EQ(QUrlQuery(twitter).queryItemValue(QStringLiteral("status"), QUrl::FullyDecoded),
                      info.title + QLatin1Char('\r') + link);
            EXPECT_TRUE(twitter.fragment().isEmpty());
        }
    }
}

TEST(UploadTransport, AFileThatCannotBeOpenedFailsBeforeAnyRequest)
{
    for (Service service : {Vimeo, YouTube}) {
        SCOPED_TRACE(Name(service));
        UploadRig s(10);
        ProduceUploadInfo info = s.info();
        // The other settings are good and the token is fresh, so the empty request log shows that
        // the file is opened before the service is contacted at all.
        info.uploadFile = s.home.file(QStringLiteral("missing.mp4"));
        Recorder r;
        EXPECT_FALSE(service == Vimeo ? s.runVimeo(info, &r) : s.runYouTube(info, &r));
        EXPECT_EQ(r.status.code, UploadCode::OpenFile);
        EXPECT_FALSE(r.status.message.isEmpty());
        EXPECT_TRUE(s.fake.requests.isEmpty());
    }
}

namespace {
// A global, because both hooks are plain function pointers and can't capture a local list.
QStringList g_traced;
void KeepTraced(const QString& line)
{
    g_traced << line;
}
void KeepMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_traced << text;
}
} // namespace

TEST(UploadTransport, NoTokenReachesATraceAndTheStoreStaysPrivate)
{
    g_traced.clear();
    platform::setTraceSink(&KeepTraced);
    // The earlier handler is kept and put back after the loop, as are the trace sink and the
    // variable, so tests that run later aren't recorded.
    const QtMessageHandler before = qInstallMessageHandler(&KeepMessage);
    qputenv("VELMORA_TRACE", "1");
    for (Service service : {Vimeo, YouTube}) {
        UploadRig s(400000);
        // A revoked token, a refresh, a drop and a refused piece: every path
        // that might say something.
        s.fake.accessToken = "at-other";
        // 150,000 falls into Vimeo's second piece and into YouTube's first, so both uploads are
        // cut in the middle of one.
        s.fake.dropAt = {150000};
        s.fake.failPieces = {500};
        Recorder r;
        EXPECT_TRUE(service == Vimeo ? s.runVimeo(s.info(), &r) : s.runYouTube(s.info(), &r));
        // Qt gives the owner's rights under two names, Owner and User, so both are masked out.
        // What remains must be empty: no rights for group or others and none to execute. The
        // refresh has written the file by now, so this checks the rewritten one.
        EXPECT_EQ(QFile(s.storeFile).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                  QFile::Permissions());
    }
    qunsetenv("VELMORA_TRACE");
    qInstallMessageHandler(before);
    platform::setTraceSink(nullptr);
    // Looks for the stored access and refresh tokens, the refreshed one and the one the server was
    // switched to, in both the trace lines and Qt's own messages.
    for (const QString& line : g_traced)
        for (const char* secret : {"at-good", "rt-good", "at-fresh", "at-other"})
            EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
}

namespace {

// Plays the browser for the share pages the task opens.
} // namespace

TEST(UploadTransport, TheProduceTaskUploadsWithTheDeployedSettingsAndOpensTheSharePage)
{
    for (UploadKind kind : {UploadKind::Vimeo, UploadKind::YouTube}) {
        SCOPED_TRACE(int(kind));
        UploadRig s(500000);
        s.fake.dropAt = {200000};
        const QByteArray base = s.fake.base().toEncoded();
        const QString ini = s.home.file(QStringLiteral("etc/webservices.ini"));
        // Points the API, upload and token addresses at the fake, so the upload runs with what the
        // settings reader makes of the file and not with endpoints set by hand.
        ASSERT_TRUE(writeTestFile(ini, "[Vimeo]\nClientId=vc\nApiUrl=" + base + "\nUploadUrl=" + base
                                           + "\nTokenUrl=" + base + "/oauth/access_token\n[YouTube]\nClientId=yc\nApiUrl="
                                           + base + "\nTokenUrl=" + base + "/token\n"));
        const CWebServiceSettings web(ini);
        platform::TokenStore store(s.storeFile);
        // The rig stores its tokens under "svc", but the settings have a key of their own for each
        // service, so they are copied there. The load can be dereferenced because the rig has just
        // written them.
        store.store(web.SignIn(kind).storeKey, *store.load(QStringLiteral("svc")));
        // Catches https addresses in place of a browser. It has to exist before the task starts,
        // as the share page is opened from within the task.
        UrlCatcher browser(QStringLiteral("https"));
        CProduceTask task;
        QList<int> states;
        QString link;
        QObject::connect(&task, &CProduceTask::statusReport, [&](int code, const QString&, const QString& l) {
            states << code;
            link = l;
        });
        CProduceTask::Run run;
        run.uploadKind = kind;
        // Takes the place of rendering: it reports a finished job at once and returns true, and
        // the task goes on to upload the file the rig has already written.
        run.produce = [](KerboVE::KerboVETranscoderCallback* callback, QString*) {
            callback->OnStatus(KerboVE::JobStatus::Finished);
            return true;
        };
        run.upload = MakeUploadStep(web, kind, store);
        run.info = s.info();
        // The same field holds a category id for YouTube and a privacy choice for Vimeo.
        run.info.category = kind == UploadKind::YouTube ? QStringLiteral("22") : QStringLiteral("anybody");
        run.info.shareFacebook = 1;
        ASSERT_TRUE(task.Start(run));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !states.isEmpty() && ProduceStatus::IsFinal(states.back()); }, 60000));
        // One state for each stage. The drop at 200,000 bytes is mended inside the upload and adds
        // no state of its own.
        EXPECT_EQ(states, (QList<int>{ProduceStatus::Rendering, ProduceStatus::Uploading, ProduceStatus::Complete}));
        EXPECT_EQ(Sha256(s.fake.received), Sha256(s.bytes));
        EXPECT_EQ(link, kind == UploadKind::Vimeo ? QStringLiteral("https://vimeo.example.test/123")
                                                  : QStringLiteral("https://www.youtube.com/watch?v=abc-_1"));
        // A wait of its own, because the final state may arrive before the page has been opened.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.opened.isEmpty(); }, 10000));
        EXPECT_EQ(QUrlQuery(browser.opened[0]).queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded), link);
        // The task's thread must have ended within five seconds, before the settings, the store
        // and the fake it worked with go out of scope.
        EXPECT_TRUE(task.Join(5000));
    }
}

