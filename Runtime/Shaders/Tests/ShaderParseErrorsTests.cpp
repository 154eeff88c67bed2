/*
 * Checks the order in which ListErrors gives reports, the merging of equal ones and the removal of
 * those not marked as persistent.
 */
#include <gtest/gtest.h>

#include "Runtime/Shaders/Tests/ShaderTestHelpers.h"

namespace
{
TEST(ShaderParseErrors, OrdersErrorsBeforeWarningsThenByLineAndMessage)
{
    ShaderParseErrors errors;
    errors.AddError("warn", 1, true);
    errors.AddError("b", 9, false);
    errors.AddError("a", 3, false);
    errors.AddError("z", 3, false);
    errors.AddError("ab", 3, false);
    EXPECT_EQ(ListErrors(errors), (std::vector<std::string>{"E 3: a", "E 3: ab", "E 3: z", "E 9: b", "W 1: warn"}));
}

TEST(ShaderParseErrors, KeepsOneCopyOfEqualReports)
{
    ShaderParseErrors errors;
    errors.AddError("same", 4, false);
    errors.AddError("same", 4, false);
    // Differs from the other two just in being a warning, which makes it a separate report.
    errors.AddError("same", 4, true);
    EXPECT_EQ(errors.size(), 2u);
}

TEST(ShaderParseErrors, HasErrorsAndRemoveNonPersistent)
{
    ShaderParseErrors errors;
    EXPECT_FALSE(errors.HasErrors());
    errors.AddError("w", 1, true);
    EXPECT_FALSE(errors.HasErrors());
    errors.AddError("e", 2, false);
    // The last argument makes this report persistent, so it alone outlives the removal below; the
    // warning goes too.
    errors.AddError("kept", 3, false, true);
    EXPECT_TRUE(errors.HasErrors());
    errors.RemoveNonPersistent();
    EXPECT_EQ(ListErrors(errors), std::vector<std::string>{"E 3: kept"});
}
}
