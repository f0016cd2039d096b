/*
 * Checks that a scope guard runs its action exactly once however the scope is left, unless
 * dismissed, by counting the runs or recording their order.
 */
#include "common/scope_exit.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tempesta;

namespace {

int EndsEarly(bool early, int& runs)
{
    ScopeExit guard([&] { ++runs; });
    if (early)
        return 1;
    return 2;
}

void Throws(int& runs)
{
    // The guard must exist before the throw, since unwinding destroys only objects already
    // constructed.
    ScopeExit guard([&] { ++runs; });
    throw std::runtime_error("stop");
}

}  // namespace

TEST(ScopeExit, RunsOnceOnEveryWayOut)
{
    int runs = 0;
    {
        ScopeExit guard([&] { ++runs; });
        EXPECT_EQ(runs, 0);
        EXPECT_TRUE(guard.armed());
    }
    EXPECT_EQ(runs, 1);

    EXPECT_EQ(EndsEarly(true, runs), 1);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(EndsEarly(false, runs), 2);
    EXPECT_EQ(runs, 3);

    EXPECT_THROW(Throws(runs), std::runtime_error);
    EXPECT_EQ(runs, 4);
}

TEST(ScopeExit, DismissedDoesNotRun)
{
    int runs = 0;
    {
        ScopeExit guard([&] { ++runs; });
        guard.dismiss();
        EXPECT_FALSE(guard.armed());
    }
    EXPECT_EQ(runs, 0);
}

TEST(ScopeExit, GuardsEndInReverseOrder)
{
    std::string order;
    {
        ScopeExit first([&] { order += 'a'; });
        // Locals are destroyed in reverse order of construction, so b is added before a.
        ScopeExit second([&] { order += 'b'; });
    }
    EXPECT_EQ(order, "ba");
}
