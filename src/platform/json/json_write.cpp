// JSON writer with exact number text (see json.h for the rules).
#include "platform/json/json.h"

#include <charconv>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/number_text.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// The shortest text that reads back to the same value, choosing plain or exponent form,
// whichever is shorter (plain on a tie): 100 -> "100", 1e20 -> "1e+20", 0.1 -> "0.1". The
// same on every platform (see number_text.h).
template <typename T>
void appendReal(std::string& out, T v) {
    // JSON has no spelling for NaN or infinity, so they become null and the output stays
    // parseable.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    appendShortest(out, v);
}

template <typename T>
void appendInteger(std::string& out, T v) {
    // The longest 64-bit values, such as -9223372036854775808, take 20 characters, so the
    // conversion always fits and its error code needs no check.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

} // namespace

// Formats at float precision: 0.1f gives "0.1", while widening it to double first would give
// "0.10000000149011612".
std::string formatFloat(float v) {
    std::string s;
    appendReal(s, v);
    return s;
}

std::string formatDouble(double v) {
    std::string s;
    appendReal(s, v);
    return s;
}

// Copies unescaped stretches in one go and stops only at a quote, a backslash or a control byte.
// Bytes from 0x80 up pass through as they are, so UTF-8 text is neither escaped nor checked.
void appendJsonString(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '"';
    size_t run = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // For a"b the quote at i = 1 flushes "a", moves run to 2 and adds the escape; the append
        // after the loop then copies "b".
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            break;
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

// A negative width is clamped because newline() casts it to size_t, where it would turn into a
// huge count.
JsonWriter::JsonWriter(bool indent, int indentWidth) : indent_(indent), indentWidth_(indentWidth < 0 ? 0 : indentWidth) {}

// Callers return right after this without writing, so a refused call leaves the text as it was,
// but ok_ stays false from then on.
void JsonWriter::misuse(const char* what) {
    ok_ = false;
    Log::error(std::string("JsonWriter: ") + what + " (ignored)");
}

void JsonWriter::newline(size_t depth) {
    out_ += '\n';
    out_.append(depth * static_cast<size_t>(indentWidth_), ' ');
}

// Writes what goes before a value (comma, line break); false when a value is not allowed here.
bool JsonWriter::beforeValue(const char* what) {
    if (stack_.empty()) {
        if (topLevelDone_) {
            misuse((std::string("a second top-level value: ") + what).c_str());
            return false;
        }
        // Set when the top-level value starts, not when it ends, so once a root container is
        // closed a second root is refused.
        topLevelDone_ = true;
        return true;
    }
    Frame& f = stack_.back();
    if (f.object) {
        if (!f.haveKey) {
            misuse((std::string("value in an object without a key: ") + what).c_str());
            return false;
        }
        f.haveKey = false;  // key() already wrote the separator and `"key":`
        return true;
    }
    // The comma goes before each element except the first, so nothing has to be taken back when
    // the array closes.
    if (!f.empty) out_ += ',';
    f.empty = false;
    if (indent_) newline(stack_.size());
    return true;
}

void JsonWriter::beginObject() {
    // Must run before the push: it checks and updates the enclosing frame, not the new one.
    if (!beforeValue("object")) return;
    out_ += '{';
    stack_.push_back(Frame{true});
}

void JsonWriter::beginArray() {
    if (!beforeValue("array")) return;
    out_ += '[';
    stack_.push_back(Frame{false});
}

void JsonWriter::endContainer(bool object) {
    if (stack_.empty() || stack_.back().object != object) {
        misuse(object ? "endObject() without a matching beginObject()" : "endArray() without a matching beginArray()");
        return;
    }
    // A copy, because pop_back() destroys the frame while its flags are still needed below.
    const Frame f = stack_.back();
    if (f.haveKey) {
        misuse("endObject() right after key(), the member has no value");
        return;
    }
    stack_.pop_back();
    // Runs after the pop, so the closing bracket lines up with the parent's depth; a container
    // without members closes on the same line.
    if (!f.empty && indent_) newline(stack_.size());
    out_ += object ? '}' : ']';
}

void JsonWriter::endObject() { endContainer(true); }
void JsonWriter::endArray() { endContainer(false); }

void JsonWriter::key(std::string_view k) {
    if (stack_.empty() || !stack_.back().object) {
        misuse("key() outside an object");
        return;
    }
    Frame& f = stack_.back();
    if (f.haveKey) {
        misuse("key() twice in a row");
        return;
    }
    if (!f.empty) out_ += ',';
    f.empty = false;
    // Makes the next call have to be a value: beforeValue() clears the flag, and until then
    // another key() or endObject() is refused.
    f.haveKey = true;
    if (indent_) newline(stack_.size());
    appendJsonString(out_, k);
    out_ += indent_ ? ": " : ":";
}

void JsonWriter::value(bool v) {
    if (beforeValue("bool")) out_ += v ? "true" : "false";
}

void JsonWriter::value(int32_t v) {
    if (beforeValue("integer")) appendInteger(out_, v);
}

void JsonWriter::value(uint32_t v) {
    if (beforeValue("integer")) appendInteger(out_, v);
}

void JsonWriter::value(int64_t v) {
    if (beforeValue("integer")) appendInteger(out_, v);
}

void JsonWriter::value(uint64_t v) {
    if (beforeValue("integer")) appendInteger(out_, v);
}

void JsonWriter::value(float v) {
    if (!beforeValue("float")) return;
    // Comes after beforeValue(), so a refused value logs only the misuse.
    if (!std::isfinite(v)) Log::warning("JsonWriter: non-finite float written as null");
    appendReal(out_, v);
}

void JsonWriter::value(double v) {
    if (!beforeValue("double")) return;
    if (!std::isfinite(v)) Log::warning("JsonWriter: non-finite double written as null");
    appendReal(out_, v);
}

void JsonWriter::value(std::string_view v) {
    if (beforeValue("string")) appendJsonString(out_, v);
}

// Without this overload a string literal would pick value(bool), since pointer to bool is a
// built-in conversion and string_view is not.
void JsonWriter::value(const char* v) {
    if (!v) {
        null();
        return;
    }
    value(std::string_view(v));
}

void JsonWriter::null() {
    if (beforeValue("null")) out_ += "null";
}

// Counts as one value for commas and keys; the text is appended unchecked and keeps its own line
// breaks and indentation.
void JsonWriter::raw(std::string_view alreadyValidJson) {
    if (beforeValue("raw JSON")) out_ += alreadyValidJson;
}

namespace {

// Scalars and binary; returns false for containers, which the caller opens itself.
bool writeLeaf(JsonWriter& w, const Json& v) {
    switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: w.null(); return true;
    case Json::value_t::boolean: w.value(v.get<bool>()); return true;
    case Json::value_t::number_integer: w.value(v.get<Json::number_integer_t>()); return true;
    case Json::value_t::number_unsigned: w.value(v.get<Json::number_unsigned_t>()); return true;
    case Json::value_t::number_float: w.value(v.get<Json::number_float_t>()); return true;
    case Json::value_t::string: w.value(std::string_view(v.get_ref<const Json::string_t&>())); return true;
    // JSON has no binary type, so bytes 1 and 255 come out as the array [1,255].
    case Json::value_t::binary:
        w.beginArray();
        for (const auto byte : v.get_binary()) w.value(static_cast<uint32_t>(byte));
        w.endArray();
        return true;
    case Json::value_t::object:
    case Json::value_t::array: return false;
    }
    w.null();
    return true;
}

} // namespace

// Walks the tree with its own stack instead of recursion, so deep nesting uses heap rather than
// call stack. For {"a":[1]} it opens the object, writes key a, opens the array, writes 1, then
// closes both as their iterators reach the end.
std::string writeJson(const Json& root, bool indent) {
    JsonWriter w(indent);
    struct Frame {
        const Json* node;
        Json::const_iterator next;
    };
    std::vector<Frame> open;
    auto emit = [&](const Json& v) {
        if (writeLeaf(w, v)) return;
        if (v.is_object()) {
            w.beginObject();
        } else {
            w.beginArray();
        }
        // Holds a pointer into the caller's tree, which stays valid because root is const and
        // outlives the walk.
        open.push_back(Frame{&v, v.cbegin()});
    };
    emit(root);
    while (!open.empty()) {
        Frame& f = open.back();
        if (f.next == f.node->cend()) {
            if (f.node->is_object()) {
                w.endObject();
            } else {
                w.endArray();
            }
            open.pop_back();
            continue;
        }
        const Json& child = *f.next;
        if (f.node->is_object()) w.key(f.next.key());
        ++f.next;      // before emit(): it may grow `open` and move f
        emit(child);
    }
    return w.str();
}

} // namespace engine
