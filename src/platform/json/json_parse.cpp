// Bounded, non-throwing JSON parsing (see json.h for the rules).
#include "platform/json/json.h"
#include "platform/storage/storage.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <utility>

namespace engine {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool startsWithBom(std::string_view text) { return text.substr(0, kUtf8Bom.size()) == kUtf8Bom; }

// "line L column C" of a byte offset (0-based, may be text.size() for "at the end").
// Lines are counted by '\n'; the column counts UTF-8 characters (continuation bytes are not
// counted) and ignores a leading byte order mark, the way an editor shows the text.
std::string positionText(std::string_view text, size_t offset) {
    if (offset > text.size()) offset = text.size();
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    if (line == 1 && startsWithBom(text) && offset >= kUtf8Bom.size()) lineStart = kUtf8Bom.size();
    size_t column = 1;
    for (size_t i = lineStart; i < offset; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) ++column;
    }
    return "line " + std::to_string(line) + " column " + std::to_string(column);
}

// Linear pre-scan, before any tree is built. Finds the first of
//   * a '[' / '{' that opens a level deeper than maxDepth, outside strings (a backslash in a
//     string skips the next byte);
//   * a raw NUL byte anywhere. Valid JSON never has one (not even in strings, where it must be
//     escaped), and nlohmann's lexer takes it for the end of input: "123<NUL>xyz" would be
//     accepted as 123.
// A closing bracket without an opener stops the depth count: from there on the text is
// malformed anyway and the parser reports the real error.
//
// The scan sees string boundaries exactly as nlohmann's lexer does up to the lexer's first
// error, so the parser never nests deeper than the depth accepted here.
struct ScanProblem {
    enum Kind { None, TooDeep, Nul } kind = None;
    size_t offset = 0;
};

ScanProblem prescan(std::string_view text, int maxDepth) {
    const long long cap = maxDepth < 0 ? 0 : maxDepth;
    long long depth = 0;
    bool countDepth = true;
    bool inString = false;
    size_t i = startsWithBom(text) ? kUtf8Bom.size() : 0;
    for (const size_t n = text.size(); i < n; ++i) {
        const char c = text[i];
        if (c == '\0') return {ScanProblem::Nul, i};
        if (inString) {
            if (c == '\\') {
                if (i + 1 < n && text[i + 1] == '\0') return {ScanProblem::Nul, i + 1};
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (countDepth && ++depth > cap) return {ScanProblem::TooDeep, i};
            break;
        case ']':
        case '}':
            if (--depth < 0) countDepth = false;
            break;
        default:
            break;
        }
    }
    return {};
}

// The length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one
// (overlong forms, surrogates and code points above U+10FFFF are not valid).
size_t utf8SequenceLength(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return 0;
    }
    return len;
}

// Error text goes to logs and screens: show bytes that are not valid UTF-8 as <0xNN>.
std::string printable(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t len = utf8SequenceLength(s, i);
        if (len == 0) {
            const auto b = static_cast<unsigned char>(s[i]);
            out += "<0x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
            out += '>';
            ++i;
        } else {
            out.append(s, i, len);
            i += len;
        }
    }
    return out;
}

// nlohmann's messages look like
//   "[json.exception.parse_error.101] parse error at line 1, column 9: syntax error while ..."
//   "[json.exception.out_of_range.406] number overflow parsing '1e999'"
// Keep the reason only; the position is added by us, in our format.
std::string reasonOf(const std::exception& ex) {
    std::string_view msg = ex.what();
    if (!msg.empty() && msg.front() == '[') {
        const size_t close = msg.find("] ");
        if (close != std::string_view::npos) msg.remove_prefix(close + 2);
    }
    constexpr std::string_view kParseError = "parse error";
    if (msg.substr(0, kParseError.size()) == kParseError) {
        const size_t colon = msg.find(": ");
        if (colon != std::string_view::npos) {
            msg.remove_prefix(colon + 2);
        } else {
            msg.remove_prefix(kParseError.size());
            while (!msg.empty() && (msg.front() == ' ' || msg.front() == '-')) msg.remove_prefix(1);
        }
    }
    return msg.empty() ? std::string("invalid JSON") : printable(msg);
}

// SAX handler that builds the tree and records the first error with its byte position.
// Written against the public SAX interface so that the error position is never lost
// (a plain parse with allow_exceptions=false only says "discarded").
class TreeBuilder {
public:
    // `quiet` values are read without a pause: a second reading of text whose first reading
    // already paused for them.
    TreeBuilder(Json& root, void (*pause)(), size_t quiet = 0) : root_(root), pause_(pause), quiet_(quiet) {}

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(Json::number_integer_t v) { return put(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& /*text*/) { return put(v); }
    bool string(Json::string_t& v) { return put(std::move(v)); }
    bool binary(Json::binary_t& /*v*/) {
        // Only the binary formats (CBOR, MessagePack, ...) produce these; never JSON text.
        failed_ = true;
        reason_ = "unexpected binary value";
        return false;
    }
    bool start_object(std::size_t /*elements*/) {
        open_.push_back(put(Json::object()));
        return true;
    }
    bool key(Json::string_t& k) {
        slot_ = &(*open_.back())[std::move(k)];  // a duplicate key: the last value wins
        return true;
    }
    bool end_object() {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t /*elements*/) {
        open_.push_back(put(Json::array()));
        return true;
    }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string& lastToken, const Json::exception& ex) {
        failed_ = true;
        // position counts the characters read, the offending one included.
        position_ = position > 0 ? position - 1 : 0;
        if (ex.id == 406) {
            // Number overflow: the lexer has consumed the whole number; point at its start.
            position_ = position >= lastToken.size() ? position - lastToken.size() : 0;
        }
        reason_ = reasonOf(ex);
        return false;
    }

    bool failed() const { return failed_; }
    size_t values() const { return values_; }
    size_t errorOffset() const { return position_; }
    const std::string& reason() const { return reason_; }

private:
    template <typename V>
    Json* put(V&& v) {
        if (pause_ && ++values_ % JsonLimits::kPauseEvery == 0 && values_ > quiet_) pause_();
        if (open_.empty()) {
            root_ = Json(std::forward<V>(v));
            return &root_;
        }
        Json& top = *open_.back();
        if (top.is_array()) {
            auto& elements = top.get_ref<Json::array_t&>();
            elements.emplace_back(std::forward<V>(v));
            return &elements.back();
        }
        *slot_ = Json(std::forward<V>(v));
        return slot_;
    }

    Json& root_;
    void (*pause_)() = nullptr;
    size_t quiet_ = 0;
    size_t values_ = 0;
    // The containers still open. A pointer stays valid: an open container is the last element
    // of its parent array (or a map node), and nothing is added to the parent while it is open.
    std::vector<Json*> open_;
    Json* slot_ = nullptr;  // the member that key() made, waiting for its value
    bool failed_ = false;
    size_t position_ = 0;
    std::string reason_;
};

// Reads well-formed text straight into a TreeBuilder, a few times faster than nlohmann's lexer,
// which goes through the text a character at a time and copies every token. It accepts only
// text that nlohmann accepts and gives the same values (same number types, same strings), and
// gives up at the first thing it does not read that way (any error, a number it cannot convert
// exactly, ...): the caller then parses the text again with nlohmann, whose error text and
// position are the ones we report. It runs before the pre-scan, which well-formed text would
// pass anyway: it gives up on a NUL byte, which is never valid, and before it opens a container
// deeper than maxDepth, so it builds no deeper tree than the pre-scan allows.
class FastScanner {
public:
    FastScanner(std::string_view text, int maxDepth, TreeBuilder& out)
        : p_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth < 0 ? 0 : static_cast<size_t>(maxDepth)),
          out_(out) {
        if (startsWithBom(text)) p_ += kUtf8Bom.size();
    }

    bool read() {
        // Per open container: true for an object. A value is read, then what may follow it.
        std::vector<bool> open;
        for (;;) {
            skipSpace();
            if (p_ == end_) return false;
            const char c = *p_;
            if (c == '{' || c == '[') {
                if (open.size() >= maxDepth_) return false;
                ++p_;
                const bool object = c == '{';
                if (object) out_.start_object(0);
                else out_.start_array(0);
                skipSpace();
                if (p_ != end_ && *p_ == (object ? '}' : ']')) {
                    ++p_;
                    if (object) out_.end_object();
                    else out_.end_array();
                } else {
                    open.push_back(object);
                    if (object && !key()) return false;
                    continue;
                }
            } else if (!scalar()) {
                return false;
            }
            // After a value: commas and closing brackets until the next value or the end.
            for (;;) {
                skipSpace();
                if (open.empty()) return p_ == end_;
                if (p_ == end_) return false;
                const bool object = open.back();
                if (*p_ == ',') {
                    ++p_;
                    if (object && !key()) return false;
                    break;
                }
                if (*p_ != (object ? '}' : ']')) return false;
                ++p_;
                if (object) out_.end_object();
                else out_.end_array();
                open.pop_back();
            }
        }
    }

private:
    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // A member's key and its colon.
    bool key() {
        skipSpace();
        if (p_ == end_ || *p_ != '"' || !string()) return false;
        out_.key(text_);
        skipSpace();
        if (p_ == end_ || *p_ != ':') return false;
        ++p_;
        return true;
    }

    bool scalar() {
        switch (*p_) {
        case '"':
            return string() && out_.string(text_);
        case 't':
            return literal("true") && out_.boolean(true);
        case 'f':
            return literal("false") && out_.boolean(false);
        case 'n':
            return literal("null") && out_.null();
        default:
            return number();
        }
    }

    bool literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    // JSON's number grammar; integers as nlohmann types them (unsigned when not negative,
    // signed when negative, a double when out of range of either), the rest as doubles.
    // from_chars rounds correctly, as strtod does; what it reports out of range (overflow,
    // and underflow, which nlohmann takes) is left to nlohmann.
    bool number() {
        const char* start = p_;
        const char* q = p_;
        if (q != end_ && *q == '-') ++q;
        if (q == end_ || !isDigit(*q)) return false;
        if (*q == '0') ++q;
        else
            while (q != end_ && isDigit(*q)) ++q;
        bool integral = true;
        if (q != end_ && *q == '.') {
            integral = false;
            ++q;
            if (q == end_ || !isDigit(*q)) return false;
            while (q != end_ && isDigit(*q)) ++q;
        }
        if (q != end_ && (*q == 'e' || *q == 'E')) {
            integral = false;
            ++q;
            if (q != end_ && (*q == '+' || *q == '-')) ++q;
            if (q == end_ || !isDigit(*q)) return false;
            while (q != end_ && isDigit(*q)) ++q;
        }
        p_ = q;
        if (integral) {
            if (*start == '-') {
                std::int64_t v = 0;
                if (auto [at, ec] = std::from_chars(start, q, v); ec == std::errc() && at == q)
                    return out_.number_integer(v);
            } else {
                std::uint64_t v = 0;
                if (auto [at, ec] = std::from_chars(start, q, v); ec == std::errc() && at == q)
                    return out_.number_unsigned(v);
            }
        }
        double v = 0;
        if (!readDouble(start, q, v) || !std::isfinite(v)) return false;
        return out_.number_float(v, text_);
    }

    // A number's exact value, or false when it is out of range (then the full parser reads the
    // text). The standard library's exact reader is used where it reads doubles; the web build's
    // library has none, and there the C reader, exact as well, reads a NUL-terminated copy.
    static bool readDouble(const char* start, const char* end, double& v) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
        const auto [at, ec] = std::from_chars(start, end, v);
        return ec == std::errc() && at == end;
#else
        const std::string copy(start, end);
        char* stop = nullptr;
        errno = 0;
        v = std::strtod(copy.c_str(), &stop);
        return errno != ERANGE && stop == copy.c_str() + copy.size();
#endif
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Four hex digits after "\u", or -1.
    long hex4() {
        if (end_ - p_ < 4) return -1;
        long v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(p_[i]);
            if (d < 0) return -1;
            v = v * 16 + d;
        }
        p_ += 4;
        return v;
    }

    void appendUtf8(unsigned long cp) {
        if (cp < 0x80) {
            text_ += static_cast<char>(cp);
        } else if (cp < 0x800) {
            text_ += static_cast<char>(0xC0 | (cp >> 6));
            text_ += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            text_ += static_cast<char>(0xE0 | (cp >> 12));
            text_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text_ += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            text_ += static_cast<char>(0xF0 | (cp >> 18));
            text_ += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            text_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text_ += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // The string at p_ (on its opening quote) into text_; p_ ends past the closing quote.
    // Runs of plain characters are copied whole; control characters, bad escapes, lone
    // surrogates and invalid UTF-8 give up.
    bool string() {
        ++p_;
        text_.clear();
        for (;;) {
            const char* run = p_;
            while (p_ != end_) {
                const auto b = static_cast<unsigned char>(*p_);
                if (b == '"' || b == '\\' || b < 0x20) break;
                if (b < 0x80) {
                    ++p_;
                    continue;
                }
                const size_t len = utf8SequenceLength(std::string_view(p_, static_cast<size_t>(end_ - p_)), 0);
                if (len == 0) return false;
                p_ += len;
            }
            text_.append(run, static_cast<size_t>(p_ - run));
            if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
            if (*p_++ == '"') return true;
            if (p_ == end_) return false;
            // The one-letter escapes, and the characters they stand for.
            static constexpr std::string_view kLetters = "\"\\/bfnrt";
            static constexpr std::string_view kMeanings = "\"\\/\b\f\n\r\t";
            const char letter = *p_++;
            if (const size_t k = kLetters.find(letter); k != std::string_view::npos) {
                text_ += kMeanings[k];
                continue;
            }
            if (letter != 'u') return false;
            long cp = hex4();
            if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                p_ += 2;
                const long low = hex4();
                if (low < 0xDC00 || low > 0xDFFF) return false;
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(static_cast<unsigned long>(cp));
        }
    }

    const char* p_;
    const char* end_;
    size_t maxDepth_;
    TreeBuilder& out_;
    std::string text_;  // the last string read; the builder moves it into the tree
};

JsonParseResult failure(std::string error) {
    JsonParseResult r;
    r.ok = false;
    r.error = std::move(error);
    return r;
}

JsonParseResult outOfMemory(std::string_view text) {
    return failure("out of memory while parsing " + std::to_string(text.size()) + " bytes of JSON");
}

} // namespace

JsonParseResult parseJson(std::string_view text, const JsonLimits& limits) {
    if (text.size() > limits.maxBytes) {
        return failure("JSON text is " + std::to_string(text.size()) + " bytes, over the limit of " +
                       std::to_string(limits.maxBytes) + " bytes");
    }
    size_t valuesRead = 0;
    try {
        JsonParseResult r;
        TreeBuilder fast(r.value, limits.pause);
        if (FastScanner(text, limits.maxDepth, fast).read()) {
            r.ok = true;
            return r;
        }
        valuesRead = fast.values();
    } catch (const std::bad_alloc&) {
        return outOfMemory(text);
    }
    const ScanProblem problem = prescan(text, limits.maxDepth);
    if (problem.kind == ScanProblem::TooDeep) {
        return failure("nesting deeper than " + std::to_string(limits.maxDepth < 0 ? 0 : limits.maxDepth) +
                       " levels at " + positionText(text, problem.offset));
    }
    if (problem.kind == ScanProblem::Nul) {
        return failure(positionText(text, problem.offset) +
                       ": NUL byte; JSON text must not contain one (write \\u0000 in strings)");
    }
    try {
        JsonParseResult r;
        TreeBuilder builder(r.value, limits.pause, valuesRead);
        const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                            /*strict=*/true, /*ignore_comments=*/false);
        if (!parsed || builder.failed()) {
            return failure(positionText(text, builder.errorOffset()) + ": " +
                           (builder.reason().empty() ? std::string("invalid JSON") : builder.reason()));
        }
        r.ok = true;
        return r;
    } catch (const std::bad_alloc&) {
        return outOfMemory(text);
    } catch (const std::exception& ex) {
        return failure(std::string("JSON parse failed: ") + ex.what());
    }
}

namespace {
// Only regular files, opened without blocking: a FIFO or a device in place of a data file must
// not stop the game.
JsonParseResult parseFile(const std::string& path, const JsonLimits& limits, bool unsaved) {
    const std::string where = "JSON file '" + path + "': ";
    Result<std::string> text = unsaved ? Storage::readUnsavedFile(path, Storage::Links::Follow, limits.maxBytes)
                                       : Storage::readFile(path, Storage::Links::Follow, limits.maxBytes);
    // The problem's file is the path, which the prefix above names already.
    if (!text) return failure(where + text.problem().reason);
    JsonParseResult r = parseJson(text.value(), limits);
    if (!r.ok) r.error = where + r.error;
    return r;
}
} // namespace

JsonParseResult parseJsonFile(const std::string& path, const JsonLimits& limits) { return parseFile(path, limits, false); }

JsonParseResult parseUnsavedJsonFile(const std::string& path, const JsonLimits& limits) {
    return parseFile(path, limits, true);
}

} // namespace engine
