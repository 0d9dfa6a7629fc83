/*
 * Checks that an error is counted even while console output is off.
 */
#include <gtest/gtest.h>
#include "platform/core/log.h"
TEST(Log, CountsErrors) {
    engine::Log::resetCounts();
    engine::Log::setConsoleEnabled(false);
    engine::Log::error("x");
    EXPECT_EQ(engine::Log::errorCount(), 1);
    engine::Log::setConsoleEnabled(true);
}
