/*
 * Checks that TokenStore keeps each service's tokens apart in a file with mode 0600, and that the
 * two atomic writers treat an existing file's mode differently. It also covers SecretString copies
 * and constantTimeEquals. Each test works under its own TempHome, and modes are read back from
 * disk through tokenFileMode.
 */
#include "common/TempDir.h"

#include "platform/AtomicFile.h"
#include "platform/TokenStore.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A failed stat gives 07777, which matches none of the modes expected below, so a missing file
// fails the check.
mode_t tokenFileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(07777);
}

} // namespace

TEST(TokenStore, TokensAreKeptPerServiceInAFileOnlyTheUserReads)
{
    // Must exist before DefaultPath is asked, so that the store lands under the temporary home.
    TempHome home;
    // The default file, without the desktop's secret store (its own test
    // runs on a bus of its own).
    platform::TokenStore store(platform::TokenStore::DefaultPath());
    EXPECT_TRUE(store.path().startsWith(home.path()));
    EXPECT_FALSE(store.load(QStringLiteral("vimeo")));

    platform::ServiceTokens vimeo;
    vimeo.accessToken = platform::SecretString("access-one");
    vimeo.expiresAt = 1700000000;
    ASSERT_TRUE(store.store(QStringLiteral("vimeo"), vimeo));
    platform::ServiceTokens google;
    google.accessToken = platform::SecretString("access-two");
    google.refreshToken = platform::SecretString("refresh-two");
    ASSERT_TRUE(store.store(QStringLiteral("google"), google));
    EXPECT_EQ(tokenFileMode(store.path()), mode_t(0600));
    // The folder is held to the owner too.
    EXPECT_EQ(tokenFileMode(QFileInfo(store.path()).absolutePath()), mode_t(0700));

    const auto back = store.load(QStringLiteral("vimeo"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->accessToken.reveal(), QByteArray("access-one"));
    EXPECT_TRUE(back->refreshToken.isEmpty());
    EXPECT_EQ(back->expiresAt, 1700000000);
    ASSERT_TRUE(store.forget(QStringLiteral("vimeo")));
    EXPECT_FALSE(store.load(QStringLiteral("vimeo")));
    // Forgetting one service rewrites nothing of the other's.
    EXPECT_EQ(store.load(QStringLiteral("google"))->refreshToken.reveal(), QByteArray("refresh-two"));
    EXPECT_EQ(tokenFileMode(store.path()), mode_t(0600));

    // A store that is no JSON, or too big, reads as empty.
    ASSERT_TRUE(writeTestFile(store.path(), "not json"));
    // Damaged content counts as no tokens, even for a service stored a moment ago.
    EXPECT_FALSE(store.load(QStringLiteral("google")));
}

TEST(TokenStore, APrivateFileIsOwnerOnlyEvenOverAReadableOne)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("secret.json"));
    ASSERT_TRUE(writeTestFile(path, "old"));
    // Readable by others, so the 0600 below must come from the writer and not from the old file.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    QString error;
    ASSERT_TRUE(platform::writePrivateFileAtomically(path, "new", &error)) << error.toStdString();
    EXPECT_EQ(tokenFileMode(path), mode_t(0600));
    // The ordinary writer keeps the old file's mode.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(platform::writeFileAtomically(path, "plain", &error));
    EXPECT_EQ(tokenFileMode(path), mode_t(0640));

    platform::SecretString a("same"), b("same"), c("other");
    EXPECT_TRUE(platform::constantTimeEquals(a.reveal(), b.reveal()));
    EXPECT_FALSE(platform::constantTimeEquals(a.reveal(), c.reveal()));
    // A prefix of the secret, to cover unequal lengths.
    EXPECT_FALSE(platform::constantTimeEquals(a.reveal(), QByteArray("sam")));
    platform::SecretString copy = a;
    // Clearing the original must not reach the copy's bytes.
    a.clear();
    EXPECT_EQ(copy.reveal(), QByteArray("same")) << "a copy owns its bytes";
}
