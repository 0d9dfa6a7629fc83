#pragma once
// JSON for the engine layer: a bounded, non-throwing parser on top of nlohmann-json and our
// own streaming writer, whose number text is exact and the same on every platform.
//
// Parsing
//   * The size cap (JsonLimits::maxBytes) is checked before anything is read. No tree deeper
//     than the nesting cap (JsonLimits::maxDepth) is ever built: text that is not read at the
//     first go is pre-scanned for '[' / '{' nesting outside strings before the full parser
//     sees it. A top-level scalar has depth 0, "[]" depth 1.
//   * No exception leaves parseJson / parseJsonFile; every failure is ok == false with a
//     human readable error ("line L column C: ..." whenever a position is known). Lines and
//     columns are 1-based; columns count UTF-8 characters, so they match what an editor shows.
//   * Invalid UTF-8 inside strings, lone UTF-16 surrogate escapes and numbers too large for a
//     double are rejected. Comments are not allowed. A raw NUL byte anywhere is rejected
//     (nlohmann alone would take it for the end of the text and accept "123<NUL>garbage").
//   * A leading UTF-8 byte order mark (EF BB BF) is accepted and skipped: editors on Windows
//     write one, and the conformance suite leaves it open (i_structure_UTF-8_BOM_empty_object).
//     A BOM with no value after it, or a broken BOM, is an error. Other BOMs (UTF-16) are not
//     supported and are errors.
//   * Duplicate object keys: the last one wins.
//
// Writing
//   * Numbers: integers exactly (int64 / uint64); floats and doubles as the shortest text that
//     reads back to the identical value (std::to_chars), integral values without ".0"
//     (100.0f -> "100", 1e20f -> "1e+20", 1e-45f -> "1e-45", -0.0f -> "-0").
//   * NaN and infinities are not JSON: they are written as null (and JsonWriter logs a warning).
//   * Strings: '"' and '\' get a backslash; \b \t \n \f \r for those characters; any other
//     byte below 0x20 as \u00XX with upper-case hex; every other byte (including '/', DEL and
//     UTF-8 sequences) as it is. Text is not checked for valid UTF-8: passing invalid UTF-8
//     produces invalid JSON (the parser guarantees valid UTF-8 for trees it produced).
//   * Compact form has no whitespace at all: {"a":1,"b":[1,2]}. Indented form puts every
//     member / element on its own line, "key": value with one space, {} and [] when empty.
//     There is no trailing newline in either form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

struct JsonLimits {
    size_t maxBytes = 16 * 1024 * 1024;
    int maxDepth = 64;
    // When set, called after every kPauseEvery values read: a reading thread passes one that
    // gives the core back, so on a single core it never holds it for a whole frame.
    void (*pause)() = nullptr;
    static constexpr size_t kPauseEvery = 1024;
};

struct JsonParseResult {
    bool ok = false;
    nlohmann::json value;  // the tree when ok, null otherwise
    std::string error;     // empty when ok
};

JsonParseResult parseJson(std::string_view text, const JsonLimits& limits = {});

// Reads the whole file (binary) and parses it. Errors name the path and the reason
// (missing file, directory, over the size cap, read error, or the parse error).
JsonParseResult parseJsonFile(const std::string& path, const JsonLimits& limits = {});
// As parseJsonFile, without waiting for a queued save of the file (game data, which is never
// saved): touches no engine state, so any thread may call it.
JsonParseResult parseUnsavedJsonFile(const std::string& path, const JsonLimits& limits = {});

// Shortest decimal text that reads back to the identical value; "null" for NaN / infinity.
std::string formatFloat(float v);
std::string formatDouble(double v);

// Appends v as a JSON string literal (with the quotes) using the escaping rule above.
void appendJsonString(std::string& out, std::string_view v);

// Streaming writer. Commas, colons and indentation are handled automatically.
// Misuse (a value in an object without a key, key() in an array, a mismatched end, a second
// top-level value) logs an error, is ignored, and makes ok() false.
class JsonWriter {
public:
    explicit JsonWriter(bool indent = false, int indentWidth = 4);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view k);

    void value(bool v);
    void value(int32_t v);
    void value(uint32_t v);
    void value(int64_t v);
    void value(uint64_t v);
    void value(float v);
    void value(double v);
    void value(std::string_view v);
    void value(const char* v);  // nullptr writes null
    void value(const std::string& v) { value(std::string_view(v)); }
    // Any other integer type (long long, size_t on 32-bit targets, short, ...).
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    void value(T v) {
        if constexpr (std::is_signed_v<T>) {
            value(static_cast<int64_t>(v));
        } else {
            value(static_cast<uint64_t>(v));
        }
    }
    void null();
    // Inserts text that the caller guarantees to be one valid JSON value, as it is.
    void raw(std::string_view alreadyValidJson);

    const std::string& str() const { return out_; }
    // False after any misuse.
    bool ok() const { return ok_; }
    // True when exactly one complete top-level value has been written and nothing is open.
    bool complete() const { return ok_ && stack_.empty() && topLevelDone_; }

private:
    struct Frame {
        bool object;
        bool empty = true;
        bool haveKey = false;  // objects: key() written, waiting for its value
    };
    bool beforeValue(const char* what);
    void newline(size_t depth);
    void misuse(const char* what);
    void endContainer(bool object);

    std::string out_;
    std::vector<Frame> stack_;
    bool indent_;
    int indentWidth_;
    bool ok_ = true;
    bool topLevelDone_ = false;
};

// Writes a tree with JsonWriter rules. Reals use formatDouble, integers are exact, object
// members come in nlohmann's (sorted) order. Iterative: no recursion on deep trees.
// Binary values (never produced by parseJson) are written as arrays of byte values.
std::string writeJson(const nlohmann::json& v, bool indent = false);

} // namespace engine
