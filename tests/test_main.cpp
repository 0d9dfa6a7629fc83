// The test binary's entry point: every test runs inside a fresh set of engine services, so the
// state one test leaves (registry entries, queued events, a data folder, the current world)
// never reaches the next one, whether tests run one per process or all in one.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/services.h"

namespace {

class FreshServicesPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { services_ = std::make_unique<engine::Services>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { services_.reset(); }
    std::unique_ptr<engine::Services> services_;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshServicesPerTest);
    return RUN_ALL_TESTS();
}
