// Screenshots as PNG files: the bytes decode back to the same picture, bad sizes are refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/log.h"
#include "platform/render/png.h"
#include "platform/storage/storage.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

using namespace engine;

TEST(Png, WrittenFileDecodesToTheSamePixels) {
    const int w = 5, h = 3;
    std::vector<uint8_t> rgba(w * h * 4);
    // Seven is odd, so no value repeats within these 60 bytes even after wrapping: byte 37 is 259,
    // stored as 3. Swapped rows, columns or channels therefore show up in the comparison.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7);
    auto dir = std::filesystem::temp_directory_path() / ("zoraz_png_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(writePng(path, w, h, rgba));

    auto bytes = Storage::readFile(path);
    ASSERT_TRUE(bytes);
    int dw = 0, dh = 0, comp = 0;
    // The final 4 asks for four channels whatever the file holds, so the buffer has the same
    // layout as rgba.
    stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()), static_cast<int>(bytes->size()),
                                        &dw, &dh, &comp, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    EXPECT_EQ(std::vector<uint8_t>(px, px + w * h * 4), rgba);
    stbi_image_free(px);
    std::filesystem::remove_all(dir);
}

TEST(Png, MismatchedSizesAndUnwritablePathsFailWithAnError) {
    Log::setConsoleEnabled(false);
    // Starts the count from zero, so the 3 expected below means one error per refused call.
    Log::resetCounts();
    EXPECT_FALSE(writePng("/tmp/never.png", 4, 4, std::vector<uint8_t>(10)));
    // Zero pixels need zero bytes, so the data matches here and the zero width itself must be
    // refused.
    EXPECT_FALSE(writePng("/tmp/never.png", 0, 4, {}));
    // Four bytes are right for 1 x 1, which leaves the path as the reason to fail.
    EXPECT_FALSE(writePng("/nonexistent-folder/x/shot.png", 1, 1, {1, 2, 3, 4}));
    Log::setConsoleEnabled(true);
    EXPECT_EQ(Log::errorCount(), 3);
    EXPECT_FALSE(std::filesystem::exists("/tmp/never.png"));
}
