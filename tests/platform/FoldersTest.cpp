#include "platform/Folders.h"

#include <QDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

// Sets or unsets variables for one test and puts them back.
class ScopedEnvironment {
public:
    void unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
    }

private:
    void remember(const char* name)
    {
        saved_.emplace_back(QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    }
    std::vector<std::pair<QByteArray, QByteArray>> saved_;
};

} // namespace

// Without HOME (root's service, a su without -l), the user's folders are
// the account's, never at the file-system root.
TEST(Folders, WithoutHomeTheAccountsFolderIsUsed)
{
    ScopedEnvironment env;
    env.unset("HOME");
    env.unset("XDG_CACHE_HOME");
    env.unset("XDG_STATE_HOME");
    const passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    const QString expected = QDir::cleanPath(QString::fromLocal8Bit(account->pw_dir));
    if (expected == QLatin1String("/"))
        GTEST_SKIP() << "this account's home folder is the root";
    EXPECT_EQ(platform::homeFolder(), expected);
    EXPECT_EQ(platform::cacheFolder(), expected + QStringLiteral("/.cache"));
    EXPECT_EQ(platform::stateFolder(), expected + QStringLiteral("/.local/state"));
}
