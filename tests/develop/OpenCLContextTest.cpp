#include "develop/filters/SharedOpenCLContext.h"

#include <gtest/gtest.h>

#include <thread>

using develop::COpenCLContext;

// No OpenCL library is bound: the process has no context, and a holder
// made by hand builds no program until it would be initialised, which it
// never is.  Its lock still serialises a device's users.
TEST(OpenCLContext, TheHolderStaysEmptyAndFiltersTakeTheCPURoad)
{
    EXPECT_EQ(COpenCLContext::GetShared(), nullptr);
    EXPECT_FALSE(develop::HasUsableOpenCLContext());

    COpenCLContext holder;
    EXPECT_FALSE(holder.IsUsable());
    for (int id : {0, 1, -1})
        EXPECT_EQ(holder.GetProgram(id), nullptr) << id;
    holder.Available = 1;
    EXPECT_EQ(holder.GetProgram(0), nullptr) << "a device that is not initialised has no program";

    ASSERT_TRUE(holder.TryLock());
    bool other = true;
    std::thread([&] { other = holder.TryLock(); }).join();
    EXPECT_FALSE(other) << "a busy device is not taken twice";
    holder.Unlock();
    std::thread([&] {
        other = holder.TryLock();
        if (other)
            holder.Unlock();
    }).join();
    EXPECT_TRUE(other);
}
