// Renderers keep what they uploaded by the asset's uid, and meshes, pictures and cube maps are
// made on the asset and scene reading threads as well as on the main thread: two made at the
// same moment on two threads must still get two ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/render/cube_map.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"

using namespace engine;

namespace {

template <typename T>
class UploadIds : public ::testing::Test {};

using Uploaded = ::testing::Types<Mesh, Texture, CubeMap>;
TYPED_TEST_SUITE(UploadIds, Uploaded);

TYPED_TEST(UploadIds, NoTwoMadeAtOnceOnDifferentThreadsShareOne) {
    constexpr int kThreads = 4, kEach = 20'000;
    std::vector<std::vector<unsigned long long>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            ids[t].reserve(kEach);
            for (int i = 0; i < kEach; ++i) ids[t].push_back(TypeParam().uid);
        });
    for (std::thread& th : threads) th.join();
    std::vector<unsigned long long> all;
    for (const auto& v : ids) all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "an id was handed out twice";
    EXPECT_EQ(std::count(all.begin(), all.end(), 0ull), 0);
}

} // namespace
