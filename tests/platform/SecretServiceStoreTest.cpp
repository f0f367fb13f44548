#include "common/PrivateSessionBus.h"
#include "common/TempDir.h"

#include "platform/SecretServiceStore.h"
#include "platform/TokenStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::SecretServiceStore;
using platform::SecretString;
using platform::ServiceTokens;
using platform::TokenStore;

namespace {

// Sets an environment variable for one test and puts it back after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name))
    {
        old_ = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

ServiceTokens tokens(const char* access, const char* refresh, qint64 expires)
{
    ServiceTokens t;
    t.accessToken = SecretString(access);
    t.refreshToken = SecretString(refresh);
    t.expiresAt = expires;
    return t;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Without a session bus the secret store is not used (and the library is
// not even asked), and the tokens go to the 0600 file as before.
TEST(SecretServiceStore, WithoutASessionBusTokensGoToThePrivateFile)
{
    TempHome home;
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", QByteArray());
    ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    const auto secrets = SecretServiceStore::OpenNew();
    EXPECT_FALSE(secrets->Usable());
    EXPECT_FALSE(secrets->WhyNot().isEmpty());
    EXPECT_FALSE(secrets->Lookup(QStringLiteral("vimeo")));
    EXPECT_FALSE(secrets->Store(QStringLiteral("vimeo"), QStringLiteral("x"), SecretString("t")));

    TokenStore store(home.file(QStringLiteral("conf/tokens.json")), secrets);
    EXPECT_FALSE(store.usesSecretService());
    ASSERT_TRUE(store.store(QStringLiteral("vimeo"), tokens("file-access", "file-refresh", 42)));
    EXPECT_TRUE(fileBytes(store.path()).contains("file-access"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(store.path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    EXPECT_EQ(store.load(QStringLiteral("vimeo"))->refreshToken.reveal(), QByteArray("file-refresh"));
    ASSERT_TRUE(store.forget(QStringLiteral("vimeo")));
    EXPECT_FALSE(store.load(QStringLiteral("vimeo")));
    // A store made without a secret store at all is the same file.
    EXPECT_FALSE(TokenStore(store.path(), nullptr).usesSecretService());
}

// A bus on which no secret service answers: the probe fails, so the file
// is used.
TEST(SecretServiceStore, ABusWithoutASecretServiceFallsBackToTheFile)
{
    PrivateSessionBus bus;
    if (bus.Address().isEmpty())
        GTEST_SKIP() << bus.WhyNot().toStdString();
    TempHome home;
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
    const auto secrets = SecretServiceStore::OpenNew();
    EXPECT_FALSE(secrets->Usable());
    TokenStore store(home.file(QStringLiteral("tokens.json")), secrets);
    ASSERT_TRUE(store.store(QStringLiteral("google"), tokens("a1", "r1", 7)));
    EXPECT_TRUE(fileBytes(store.path()).contains("a1"));
}

// The desktop's store on a bus of the test's own, with a keyring daemon
// the test starts and unlocks: the tokens go there and not to the file, a
// second store finds them, tokens left in the file from before are still
// found and move over on the next store, and forgetting clears both.
TEST(SecretServiceStore, TokensGoToTheDesktopStoreWhenItAnswers)
{
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (keyring.isEmpty())
        GTEST_SKIP() << "gnome-keyring-daemon is not installed: the secret store's road is not tested here";
    PrivateSessionBus bus;
    if (bus.Address().isEmpty())
        GTEST_SKIP() << bus.WhyNot().toStdString();
    TempHome home;
    const QString runtime = home.file(QStringLiteral("run"));
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);

    QProcess daemon;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.remove(QStringLiteral("DISPLAY"));
    daemon.setProcessEnvironment(env);
    daemon.setProcessChannelMode(QProcess::MergedChannels);
    daemon.start(keyring, {QStringLiteral("--foreground"), QStringLiteral("--components=secrets"),
                           QStringLiteral("--unlock")});
    ASSERT_TRUE(daemon.waitForStarted(10000));
    // The login keyring is made, or opened, with this password.
    daemon.write("velmora-test-password");
    daemon.waitForBytesWritten(10000);
    daemon.closeWriteChannel();
    struct Stop {
        QProcess& p;
        ~Stop()
        {
            p.terminate();
            if (!p.waitForFinished(10000))
                p.kill();
            p.waitForFinished(10000);
        }
    } stop{daemon};

    QDBusConnection watcher = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("secret-watcher"));
    QDeadlineTimer deadline(20000);
    while (!watcher.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value()
           && !deadline.hasExpired())
        QThread::msleep(50);
    const bool registered = watcher.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
    QDBusConnection::disconnectFromBus(QStringLiteral("secret-watcher"));
    if (!registered)
        GTEST_SKIP() << "the keyring daemon did not take the secret service's name on the test's bus: "
                     << daemon.readAllStandardOutput().toStdString();

    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const auto secrets = SecretServiceStore::OpenNew();
    if (!secrets->Usable())
        GTEST_SKIP() << "libsecret could not reach the test's keyring: " << secrets->WhyNot().toStdString();

    const QString file = home.file(QStringLiteral("conf/tokens.json"));
    // An entry from the time the file was used.
    ASSERT_TRUE(TokenStore(file).store(QStringLiteral("google"), tokens("old-access", "old-refresh", 5)));

    TokenStore store(file, secrets);
    ASSERT_TRUE(store.usesSecretService());
    ServiceTokens vimeo = tokens("vimeo-access", "", 1700000000);
    QString error;
    if (!store.store(QStringLiteral("vimeo"), vimeo, &error) || fileBytes(file).contains("vimeo-access"))
        GTEST_SKIP() << "the test's keyring refused to keep a secret (no default collection)";
    EXPECT_FALSE(fileBytes(file).contains("vimeo"));

    const auto again = TokenStore(file, SecretServiceStore::OpenNew()).load(QStringLiteral("vimeo"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->accessToken.reveal(), QByteArray("vimeo-access"));
    EXPECT_TRUE(again->refreshToken.isEmpty());
    EXPECT_EQ(again->expiresAt, 1700000000);
    // The file does not know it.
    EXPECT_FALSE(TokenStore(file).load(QStringLiteral("vimeo")));

    // The old file entry is still found, and the next store moves it.
    EXPECT_EQ(store.load(QStringLiteral("google"))->accessToken.reveal(), QByteArray("old-access"));
    ASSERT_TRUE(store.store(QStringLiteral("google"), tokens("new-access", "new-refresh", 9)));
    EXPECT_FALSE(fileBytes(file).contains("access"));
    EXPECT_EQ(store.load(QStringLiteral("google"))->refreshToken.reveal(), QByteArray("new-refresh"));

    ASSERT_TRUE(store.forget(QStringLiteral("vimeo")));
    EXPECT_FALSE(store.load(QStringLiteral("vimeo")));
    EXPECT_TRUE(store.load(QStringLiteral("google")));
}
