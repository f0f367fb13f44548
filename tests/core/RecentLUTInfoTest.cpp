/*
 * Checks what happens to a recent-LUT entry when it is copied, stored as a map of strings and
 * loaded again. A copy takes the label, path and time but starts with an unchecked file state and
 * a free mutex of its own, which is what lets entries live in a growing std::vector. Storing
 * narrows the time to 32 bits. The list loader is fed maps made by hand, to show which entries it
 * drops, which it repairs and where it stops.
 */
#include "core/RecentLUTInfo.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// Sets the fields one by one because the type has no assignment operators. The mutex is left
// alone, and the returned reference is the entry passed in.
RecentLUTInfo& fill(RecentLUTInfo& e, const char* label, const char* path, std::uint64_t time, int state)
{
    e.label = label;
    e.filePath = path;
    e.lastUsedTime = time;
    e.fileState = state;
    return e;
}

} // namespace

// Replacing a whole entry must not compile. This also rules out algorithms that assign elements,
// such as std::sort or erasing from the middle of a vector.
static_assert(!std::is_copy_assignable_v<RecentLUTInfo>);
static_assert(!std::is_move_assignable_v<RecentLUTInfo>);

TEST(RecentLUTInfo, ACopyStartsUncheckedAndUnlocked)
{
    for (int state : {RecentLUTInfo::Exists, RecentLUTInfo::Missing}) {
        RecentLUTInfo source;
        fill(source, "Film", "/luts/Film.cube", 0x1'2345'6789ull, state);
        // Held during the copy on purpose: a copy constructor that locked its source would hang
        // here, as std::mutex is not recursive.
        std::lock_guard<std::mutex> held(source.lock);
        RecentLUTInfo copy(source);
        EXPECT_EQ(copy.fileState.load(), RecentLUTInfo::Unchecked) << state;
        EXPECT_TRUE(copy.lock.try_lock()) << state;
        copy.lock.unlock();
        EXPECT_EQ(copy.label, "Film");
        EXPECT_EQ(copy.filePath, "/luts/Film.cube");
        EXPECT_EQ(copy.lastUsedTime, 0x1'2345'6789ull); // all 64 bits
        EXPECT_EQ(source.fileState.load(), state);
    }
}

TEST(RecentLUTInfo, StorageKeepsTheLow32BitsOfTheTimeAndNoLabel)
{
    // Pairs of the time saved and the time read back. The store keeps the value modulo 2^32, so
    // 4294967296 + 77 comes back as 77.
    const std::pair<std::uint64_t, std::uint64_t> times[] = {
        {0, 0},
        {1700000000, 1700000000},
        {4294967295ull, 4294967295ull},
        {4294967296ull, 0},
        {4294967296ull + 77, 77},
        {0xFFFF'FFFF'FFFF'FFFFull, 4294967295ull},
    };
    for (const auto& [time, back] : times) {
        RecentLUTInfo e;
        fill(e, "Warm", "/luts/Warm.3dl", time, RecentLUTInfo::Exists);
        const RecentLUTValues values = StoreRecentLUT(e, true);
        EXPECT_EQ(values.value("label"), "Warm");
        EXPECT_EQ(values.value("selected"), "1");
        const std::optional<RecentLUTInfo> loaded = LoadRecentLUT(values);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->lastUsedTime, back) << time;
        // The stored map does hold the label, as checked above, but the loader leaves the field
        // empty.
        EXPECT_TRUE(loaded->label.isEmpty());
        EXPECT_EQ(loaded->filePath, "/luts/Warm.3dl");
        EXPECT_EQ(loaded->fileState.load(), RecentLUTInfo::Unchecked);
    }
}

TEST(RecentLUTInfo, LoaderSkipsEntriesWithoutAPathAndDamagedTimes)
{
    // Four maps give three entries: the one without a filename is dropped, so /b.cube moves up to
    // index 1. A negative or too large time costs only the time, which becomes 0.
    std::vector<RecentLUTValues> stored = {
        {{"filename", "/a.cube"}, {"lastusedtime", "12"}},
        {{"label", "orphan"}, {"lastusedtime", "5"}},
        {{"filename", "/b.cube"}, {"lastusedtime", "-3"}},
        {{"filename", "/c.cube"}, {"lastusedtime", "99999999999"}},
    };
    const std::vector<RecentLUTInfo> list = LoadRecentLUTList(stored);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].lastUsedTime, 12u);
    EXPECT_EQ(list[1].filePath, "/b.cube");
    EXPECT_EQ(list[1].lastUsedTime, 0u);
    EXPECT_EQ(list[2].lastUsedTime, 0u) << "a text past 32 bits is no stored time";
    // Equal paths are not merged, so the ten entries past the limit are cut by count alone.
    std::vector<RecentLUTValues> many(kMaxRecentLUTEntries + 10, RecentLUTValues{{"filename", "/x.cube"}});
    EXPECT_EQ(LoadRecentLUTList(many).size(), size_t(kMaxRecentLUTEntries));
}

TEST(RecentLUTInfo, GrowingTheArrayKeepsTheFieldsAndResetsTheStates)
{
    std::vector<RecentLUTInfo> list;
    list.reserve(1);
    list.emplace_back();
    fill(list.back(), "One", "/1.cube", 5000000000ull, RecentLUTInfo::Missing);
    const auto* before = list.data();
    // With a capacity that doubles (1, 2, 4, 8, 16), the eighth push makes nine entries and
    // reallocates, so the eight before it are copied once more after their state was set. The
    // count matters: a ninth push would fit without a reallocation and leave the entry of the
    // eighth marked Exists.
    for (int i = 0; i < 8; ++i) {
        RecentLUTInfo e;
        fill(e, "More", "/more.cube", std::uint64_t(i), RecentLUTInfo::Exists);
        list.push_back(e);
        list.back().fileState = RecentLUTInfo::Exists;
    }
    ASSERT_NE(list.data(), before); // the array moved its entries by copying
    EXPECT_EQ(list[0].label, "One");
    EXPECT_EQ(list[0].filePath, "/1.cube");
    EXPECT_EQ(list[0].lastUsedTime, 5000000000ull);
    // The last entry is left out, since its state was set after the final reallocation.
    for (size_t i = 0; i + 1 < list.size(); ++i)
        EXPECT_EQ(list[i].fileState.load(), RecentLUTInfo::Unchecked) << i;
}
