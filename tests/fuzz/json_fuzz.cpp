// libFuzzer target for the JSON module (built with clang++ by cmake/fuzz.cmake, run by the
// ctest test json_fuzz). For any input:
//   * parseJson never throws, crashes or hangs, and ok == error.empty();
//   * a stricter depth cap never accepts what the default rejects, nor reads a different tree;
//   * an accepted tree, written compact or indented, parses again to an equal tree, and the
//     written text is stable from the second round on.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/log.h"
#include "platform/json/json.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "json_fuzz: %s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    engine::Log::setConsoleEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const engine::JsonParseResult r = engine::parseJson(text);
    if (r.ok != r.error.empty()) fail("ok and error disagree", r.error);

    engine::JsonLimits strict;
    strict.maxDepth = 3;
    const engine::JsonParseResult shallow = engine::parseJson(text, strict);
    if (shallow.ok != shallow.error.empty()) fail("ok and error disagree (depth 3)", shallow.error);
    if (shallow.ok && (!r.ok || shallow.value != r.value)) fail("depth cap 3 accepted a different result", text);
    if (r.ok && !shallow.ok && shallow.error.find("nesting deeper than 3 levels") == std::string::npos) {
        fail("depth cap 3 rejected valid input for another reason", shallow.error);
    }

    if (!r.ok) return 0;
    for (const bool indent : {false, true}) {
        const std::string written = engine::writeJson(r.value, indent);
        const engine::JsonParseResult again = engine::parseJson(written);
        if (!again.ok) fail(again.error.c_str(), written);
        if (again.value != r.value) fail("written tree reads back different", written);
        const std::string second = engine::writeJson(again.value, indent);
        const engine::JsonParseResult third = engine::parseJson(second);
        if (!third.ok) fail(third.error.c_str(), second);
        if (engine::writeJson(third.value, indent) != second) fail("written text is not stable", second);
    }
    return 0;
}
