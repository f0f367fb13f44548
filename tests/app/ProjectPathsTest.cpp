#include "app/ProjectDialogs.h"
#include "app/ProjectPaths.h"

#include <gtest/gtest.h>

namespace {

struct ExtensionCase {
    const char* typed;
    const char* saved;
};
const ExtensionCase kExtensions[] = {
    {"/home/u/film", "/home/u/film.vmpx"},
    {"/home/u/film.vmpx", "/home/u/film.vmpx"},
    {"/home/u/film.VMPX", "/home/u/film.VMPX"},
    {"/home/u/film.mtrpx", "/home/u/film.mtrpx.vmpx"},
    {"/home/u/film.mtrp", "/home/u/film.mtrp.vmpx"},
    {"/home/u.v2/film", "/home/u.v2/film.vmpx"},
    {"/home/u/film.", "/home/u/film..vmpx"},
    {"/home/u/my.film.vmpx", "/home/u/my.film.vmpx"},
};

TEST(ProjectPaths, SavedNamesEndInTheCurrentExtension)
{
    for (const auto& c : kExtensions)
        EXPECT_EQ(EnsureProjectExtension(QString::fromUtf8(c.typed)), QString::fromUtf8(c.saved)) << c.typed;
}

TEST(ProjectPaths, SaveDialogProposesTheBaseNameWithTheCurrentExtension)
{
    EXPECT_EQ(ProposedSaveName(QStringLiteral("/s/Untitled.vmpx")), QStringLiteral("Untitled.vmpx"));
    EXPECT_EQ(ProposedSaveName(QStringLiteral("/s/old.mtrpx")), QStringLiteral("old.vmpx"));
    EXPECT_EQ(ProposedSaveName(QStringLiteral("/s.d/plain")), QStringLiteral("plain.vmpx"));
}

TEST(ProjectPaths, RecentEntriesNeedAFolderANameAndAProjectExtension)
{
    using ProjectPaths::IsProjectFilePath;
    EXPECT_TRUE(IsProjectFilePath(QStringLiteral("/p/a.vmpx")));
    EXPECT_TRUE(IsProjectFilePath(QStringLiteral("/p/a.MTRPX")));
    EXPECT_TRUE(IsProjectFilePath(QStringLiteral("/p/a.mtrp")));
    EXPECT_FALSE(IsProjectFilePath(QStringLiteral("a.vmpx")));
    EXPECT_FALSE(IsProjectFilePath(QStringLiteral("/p/")));
    EXPECT_FALSE(IsProjectFilePath(QStringLiteral("/p/a.mp4")));
    EXPECT_FALSE(IsProjectFilePath(QStringLiteral("/p.vmpx/a")));
}

} // namespace
