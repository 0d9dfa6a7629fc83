// The renderer's instance queue sharing a pusher's matrix list instead of copying it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/render/instancing.h"
#include "platform/render/mesh.h"

using namespace engine;

namespace {

// A shared list is queued as it is, not copied, and the draw keeps it: the pusher making a new
// list later in the frame (and dropping the old one) leaves the queued draw as it was.
TEST(InstanceQueue, ASharedListIsDrawnAsQueuedWhateverThePusherDoesNext) {
    InstanceQueue q;
    Mesh m;
    auto list = std::make_shared<const std::vector<Mat4>>(300, Mat4(3));
    const Mat4* queued = list->data();
    q.push(&m, nullptr, list);
    q.push(&m, nullptr, std::shared_ptr<const std::vector<Mat4>>());  // no list: nothing queued
    list = std::make_shared<const std::vector<Mat4>>(5, Mat4(4));
    ASSERT_EQ(q.all().size(), 1u);
    const std::vector<Mat4>& drawn = q.all()[0].list();
    EXPECT_EQ(drawn.data(), queued);
    EXPECT_EQ(drawn, std::vector<Mat4>(300, Mat4(3)));
    q.clear();
    EXPECT_TRUE(q.all().empty());
}

} // namespace
