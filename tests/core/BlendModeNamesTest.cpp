#include "core/BlendModeNames.h"

#include <gtest/gtest.h>

TEST(BlendModeNames, RoundTripBothWays)
{
    // Every id that has a name comes back from it, every name from its id;
    // the ids without a name (25, 26 and those outside the range) give none.
    int named = 0;
    for (int id = -2; id <= 32; ++id) {
        const QString name = BlendModeNameOf(id);
        const bool hasName = id >= 0 && id <= 28 && id != 25 && id != 26;
        ASSERT_EQ(!name.isEmpty(), hasName) << id;
        if (!hasName)
            continue;
        ++named;
        auto it = BlendModeNameMap().find(name);
        ASSERT_NE(it, BlendModeNameMap().end()) << id;
        EXPECT_EQ(it->second, id) << name.toStdString();
    }
    EXPECT_EQ(size_t(named), BlendModeNameMap().size()); // no name outside the ids
    for (const auto& [name, id] : BlendModeNameMap())
        EXPECT_EQ(BlendModeNameOf(id), name) << id;
    // Stored names are matched exactly, as the files write them.
    EXPECT_EQ(BlendModeNameMap().at(QStringLiteral("HardLight")), 9);
    for (const char* other : {"Hard Light", "hardlight", "HARDLIGHT", ""})
        EXPECT_EQ(BlendModeNameMap().count(QString::fromUtf8(other)), 0u) << other;
}
