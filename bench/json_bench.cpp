// Parsing a level file, as the reading thread does before the level's load frame.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/json/json.h"

namespace {

std::string readLevelText(const char* name) {
    // Binary mode keeps the bytes as they are on disk, with no newline translation, so the text
    // size used for the throughput is the file's own.
    std::ifstream in(std::string(ZORAZ_SOURCE_DIR) + "/assets/scenes/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void BM_ParseLevelFile(benchmark::State& state) {
    const std::string text = readLevelText("Tutorial1.scene.json");
    // A file that could not be opened also ends up here, since the reader reports no error and
    // just returns an empty string.
    if (text.empty()) {
        state.SkipWithError("assets/scenes/Tutorial1.scene.json is missing");
        return;
    }
    for (auto _ : state) {
        engine::JsonParseResult r = engine::parseJson(text);
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        benchmark::DoNotOptimize(r.value);
    }
    // Total bytes over all iterations, from which the library reports a rate; widened before
    // multiplying so the product is computed in 64 bits.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseLevelFile)->Unit(benchmark::kMicrosecond);

} // namespace
