/*
 * Checks two scope guards: one sets a variable to a new value and puts the previous one back at
 * the end of its scope, the other runs a callable there. Both are tried nested and with an
 * exception leaving the scope.
 */
#include "v_base/v_Scope.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(ScopedValue, NestedScopesRestoreInTurnAlsoWhenAnExceptionLeavesThem) {
    std::string flag = "outside";
    {
        const v::ScopedValue<std::string> outer(flag, "outer");
        EXPECT_EQ(flag, "outer");
        EXPECT_EQ(outer.GetPrevious(), "outside");
        {
            const v::ScopedValue<std::string> inner(flag, "inner");
            EXPECT_EQ(flag, "inner");
            EXPECT_EQ(inner.GetPrevious(), "outer");
        }
        EXPECT_EQ(flag, "outer");
        try {
            // Unwinding destroys this guard before the handler runs, so flag is "outer" again by
            // the time the catch block compares it.
            const v::ScopedValue<std::string> thrown(flag, "thrown");
            throw std::runtime_error("leaves the scope");
        } catch (const std::runtime_error&) {
            EXPECT_EQ(flag, "outer");
        }
    }
    EXPECT_EQ(flag, "outside");
}

TEST(ScopeExit, RunsOnceAtTheEndOfItsScopeAlsoWhenAnExceptionLeavesIt) {
    std::vector<int> stack;
    auto pushed = [&stack](int value) {
        stack.push_back(value);
        // The pop must wait for the caller's variable to end. An earlier or second pop would
        // remove another guard's number.
        return v::ScopeExit([&stack] { stack.pop_back(); });
    };
    {
        const auto first = pushed(1);
        {
            const auto second = pushed(2);
            EXPECT_EQ(stack, (std::vector<int>{1, 2}));
        }
        EXPECT_EQ(stack, std::vector<int>{1});
        try {
            const auto third = pushed(3);
            throw std::runtime_error("leaves the scope");
        } catch (const std::runtime_error&) {
            EXPECT_EQ(stack, std::vector<int>{1});
        }
    }
    EXPECT_TRUE(stack.empty());
}

} // namespace
