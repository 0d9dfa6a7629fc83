/*
 * Turns reflected records into tagged bytes and back, and moves those bytes to and from storage.
 * Encoding walks the type information: encodeRecord and encodeValue call each other for nested
 * data and append to one string, with lengths filled in afterwards. Decoding mirrors this with
 * Reader slices, each limited to the payload of one value, so a nested value cannot read into its
 * neighbour. Decode fills a scratch object and hands it over only after the whole record was read.
 * The two directions must change together, since each relies on the exact layout of the other.
 */
#include "flow/ObjectSerializer.h"

#include <cstring>

#include "flow/save_files.h"
#include "platform/core/log.h"
#include "platform/reflect/value_visit.h"
#include "platform/storage/storage.h"

namespace Kernel {
namespace {

using engine::Kind;

// These numbers are stored in the files, so a tag in use must keep its value; a new kind needs a
// new number.
enum Tag : uint8_t {
    kNull = 0, kBool = 1, kInt32 = 2, kInt64 = 3, kFloat = 4, kDouble = 5, kString = 6, kEnum = 7,
    kFloats = 8, kList = 9, kMap = 10, kRecord = 11,
};
// Both encoders put these four bytes first, and Decode refuses anything that does not start with
// them.
constexpr char kMagic[4] = {'Z', 'O', 'B', '1'};

// The low byte goes first whatever the byte order of the machine: 258 becomes 02 01 00 00.
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
void putU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Writes tag and a length placeholder; finish() fills the length in.
size_t begin(std::string& out, Tag tag) {
    out += static_cast<char>(tag);
    // An offset is kept, not a pointer, because the string may move its storage as the payload
    // grows.
    size_t at = out.size();
    putU32(out, 0);
    return at;
}
// The length leaves out its own four bytes. With the length at offset 5 and a payload of 4 bytes
// the string ends at 13, giving 13 - 5 - 4 = 4. Nested values must be finished before the value
// around them, so that the outer length covers them whole.
void finish(std::string& out, size_t at) {
    uint32_t len = static_cast<uint32_t>(out.size() - at - 4);
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((len >> (8 * i)) & 0xff);
}
void putString(std::string& out, const std::string& s) {
    size_t at = begin(out, kString);
    // No terminator is written; the length alone marks the end, so zero bytes inside the text
    // survive.
    out += s;
    finish(out, at);
}

// Declared ahead because records hold values and values may be records.
void encodeRecord(const engine::TypeInfo& type, const void* self, std::string& out);
void encodeValue(const engine::ValueType& t, const void* src, std::string& out);

// The binary object format: each value a tag, a length and its bytes; references are null.
struct Encoder {
    // Shared with the caller, so nested values are appended in place. The methods below are what
    // visitValue calls, according to the kind of the value.
    std::string& out;
    void boolean(bool b) { size_t at = begin(out, kBool); out += b ? '\1' : '\0'; finish(out, at); }
    void int32(int32_t v) { size_t at = begin(out, kInt32); putU32(out, static_cast<uint32_t>(v)); finish(out, at); }
    void int64(int64_t v) { size_t at = begin(out, kInt64); putU64(out, static_cast<uint64_t>(v)); finish(out, at); }
    // Stores the number and not the enumerator's name, so renumbering an enum changes what
    // existing files mean.
    void enumeration(int64_t v, const engine::EnumInfo*) {
        size_t at = begin(out, kEnum); putU64(out, static_cast<uint64_t>(v)); finish(out, at);
    }
    void float32(float f) {
        uint32_t bits;
        // Copies the bit pattern instead of converting the number, so nothing is rounded.
        std::memcpy(&bits, &f, 4);
        size_t at = begin(out, kFloat); putU32(out, bits); finish(out, at);
    }
    void float64(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        size_t at = begin(out, kDouble); putU64(out, bits); finish(out, at);
    }
    void text(const std::string& s) { putString(out, s); }
    void floats(const float* f, int n) {
        size_t at = begin(out, kFloats);
        // The count takes one byte ahead of the floats: a three-float vector has a payload of 1 +
        // 3 * 4 = 13 bytes.
        out += static_cast<char>(n);
        for (int i = 0; i < n; ++i) {
            uint32_t bits;
            std::memcpy(&bits, &f[i], 4);
            putU32(out, bits);
        }
        finish(out, at);
    }
    // A std::vector<bool> packs its bits and has no addressable elements, so it cannot go through
    // list(), which works on item pointers. The bytes have the same layout as any other list.
    void boolList(const std::vector<bool>& v) {
        size_t at = begin(out, kList);
        putU32(out, static_cast<uint32_t>(v.size()));
        for (bool b : v) boolean(b);
        finish(out, at);
    }
    void list(const engine::ValueType& t, const void* src) {
        size_t at = begin(out, kList);
        putU32(out, static_cast<uint32_t>(t.size(src)));
        engine::forEachItem(t, src, [&](size_t, const void* item) { encodeValue(*t.element, item, out); });
        finish(out, at);
    }
    void map(const engine::ValueType& t, const void* src) {
        size_t at = begin(out, kMap);
        // Entries are gathered apart because their count stands before them in the file and is
        // known only after the walk.
        std::string body;
        uint32_t n = 0;
        t.forEachEntry(src, [&](const std::string& k, const void* v) {
            putString(body, k);
            encodeValue(*t.element, v, body);
            ++n;
        });
        putU32(out, n);
        out += body;
        finish(out, at);
    }
    void record(const engine::TypeInfo* rec, const void* src) {
        if (rec) encodeRecord(*rec, src, out);
        else null();
    }
    void objectRef(engine::SceneObject*) { null(); }
    void componentRef(engine::Component*) { null(); }
    void assetRef(engine::Asset*, const std::string&) { null(); }
    void templateRef(const std::string&) { null(); }
    void null() { size_t at = begin(out, kNull); finish(out, at); }
};

void encodeValue(const engine::ValueType& t, const void* src, std::string& out) {
    engine::visitValue(t, src, Encoder{out});
}

void encodeRecord(const engine::TypeInfo& type, const void* self, std::string& out) {
    size_t at = begin(out, kRecord);
    putString(out, type.name);
    std::string body;
    uint32_t n = 0;
    // The cast only satisfies the signature of forEachField; the object is just read here. Field
    // addresses are taken from the owner passed in, which need not be the record pointer itself.
    type.forEachField(const_cast<void*>(self), [&](const engine::FieldInfo& f, void* owner) {
        // Leaving before the counter goes up keeps the stored count equal to the fields really
        // written.
        if (f.isProperty) return;
        putString(body, f.name);
        encodeValue(*f.type, f.address(owner), body);
        ++n;
    });
    putU32(out, n);
    out += body;
    finish(out, at);
}

// A bounded view over the bytes; every read checks the remaining length.
struct Reader {
    // The read position and the bytes left must move together; each read tests n before it touches
    // p.
    const char* p;
    size_t n;
    std::string error;

    // Keeps the first reason, which lies closest to the cause, and returns false so that callers
    // can return the call itself.
    bool fail(const std::string& why) {
        if (error.empty()) error = why;
        return false;
    }
    bool u8(uint8_t& v) {
        if (n < 1) return fail("truncated");
        v = static_cast<uint8_t>(*p);
        ++p; --n;
        return true;
    }
    bool u32(uint32_t& v) {
        if (n < 4) return fail("truncated");
        v = 0;
        // The step through uint8_t stops a negative char from being sign-extended: byte 0x80 would
        // otherwise set all the higher bits too.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(p[i])) << (8 * i);
        p += 4; n -= 4;
        return true;
    }
    bool u64(uint64_t& v) {
        if (n < 8) return fail("truncated");
        v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(p[i])) << (8 * i);
        p += 8; n -= 8;
        return true;
    }
    // Reads tag and length and returns a reader over the payload (and skips it here).
    bool item(uint8_t& tag, Reader& payload) {
        uint32_t len;
        if (!u8(tag) || !u32(len)) return false;
        // Tested before the slice is made, so a payload never reaches past the reader that
        // contains it.
        if (len > n) return fail("truncated");
        // The slice starts with an empty error of its own. Whoever decodes it has to copy a
        // failure back to the outer reader.
        payload = Reader{p, len, {}};
        p += len; n -= len;
        return true;
    }
    bool str(std::string& s) {
        uint8_t tag;
        Reader body{nullptr, 0, {}};
        if (!item(tag, body)) return false;
        if (tag != kString) return fail("expected a string");
        s.assign(body.p, body.n);
        return true;
    }
};

bool decodeRecord(const engine::TypeInfo& type, void* self, Reader& body, int depth);

// Expects the tag and length to be consumed already, with body holding just the payload. The
// target type decides what is read, and the tag must agree with it.
bool decodeValue(const engine::ValueType& t, void* dst, uint8_t tag, Reader& body, int depth) {
    // Bounds the recursion, and so the stack, for deeply nested data. Depth 64 still passes and 65
    // fails; a record inside a list uses two levels, one for the item and one for the record.
    if (depth > 64) return body.fail("nested too deeply");
    // A size of 0 means the length is not checked here. For fixed-size kinds the exact match also
    // guarantees that the bytes read next exist.
    auto expect = [&](Tag want, size_t size) {
        if (tag != want) return body.fail(std::string("a ") + engine::kindName(t.kind) + " field holds another kind of value");
        if (size && body.n != size) return body.fail("wrong value length");
        return true;
    };
    switch (t.kind) {
    case Kind::Bool: {
        if (!expect(kBool, 1)) return false;
        return t.set(dst, body.p[0] != 0);
    }
    case Kind::Int32: {
        uint32_t v;
        if (!expect(kInt32, 4) || !body.u32(v)) return false;
        // Goes through int32_t before widening so the sign is kept: FF FF FF FF gives -1, not
        // 4294967295.
        return t.set(dst, static_cast<int64_t>(static_cast<int32_t>(v)));
    }
    case Kind::Int64: case Kind::Enum: {
        uint64_t v;
        if (!expect(t.kind == Kind::Enum ? kEnum : kInt64, 8) || !body.u64(v)) return false;
        return t.set(dst, static_cast<int64_t>(v)) || body.fail("value out of range");
    }
    case Kind::Float: {
        uint32_t bits;
        if (!expect(kFloat, 4) || !body.u32(bits)) return false;
        float f;
        std::memcpy(&f, &bits, 4);
        return t.set(dst, static_cast<double>(f));
    }
    case Kind::Double: {
        uint64_t bits;
        if (!expect(kDouble, 8) || !body.u64(bits)) return false;
        double d;
        std::memcpy(&d, &bits, 8);
        return t.set(dst, d);
    }
    case Kind::String:
        if (!expect(kString, 0)) return false;
        return t.set(dst, std::string(body.p, body.n));
    case Kind::Vec2: case Kind::Vec3: case Kind::Vec4: case Kind::Quat: case Kind::Color: {
        uint8_t count;
        if (!expect(kFloats, 0) || !body.u8(count)) return false;
        // The count byte is already consumed, so three floats must leave exactly 12 bytes. A
        // vector with another number of floats is refused, not cut or padded.
        if (count != t.floatCount() || body.n != static_cast<size_t>(count) * 4) return body.fail("wrong number of floats");
        float* f = t.floats(dst);
        for (int i = 0; i < count; ++i) {
            uint32_t bits = 0;
            if (!body.u32(bits)) return false;
            std::memcpy(&f[i], &bits, 4);
        }
        return true;
    }
    case Kind::List: {
        uint32_t count;
        if (!expect(kList, 0) || !body.u32(count)) return false;
        // Comes before the resize, so a false count cannot cause a huge allocation: with 20 bytes
        // left, at most 4 items are accepted.
        if (count > body.n / 5) return body.fail("list longer than its bytes");  // each item takes 5 bytes at least
        // Packed bools offer no slot to decode into, so they are collected in a local vector that
        // replaces the target once all items were read.
        if (t.element->kind == Kind::Bool) {
            std::vector<bool> v;
            for (uint32_t i = 0; i < count; ++i) {
                uint8_t et;
                Reader eb{nullptr, 0, {}};
                if (!body.item(et, eb)) return false;
                if (et != kBool || eb.n != 1) return body.fail("a bool list holds another kind of value");
                v.push_back(eb.p[0] != 0);
            }
            *static_cast<std::vector<bool>*>(dst) = std::move(v);
            return true;
        }
        t.resize(dst, count);
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t et;
            Reader eb{nullptr, 0, {}};
            if (!body.item(et, eb)) return false;
            // The message lives in the item's own reader and is passed up here, or the caller
            // would see a failure without a reason.
            if (!decodeValue(*t.element, t.at(dst, i), et, eb, depth + 1)) return body.fail(eb.error);
        }
        return true;
    }
    case Kind::Map: {
        uint32_t count;
        if (!expect(kMap, 0) || !body.u32(count)) return false;
        // Entries the new object started with must not mix with the stored ones. The count needs
        // no test against the length: entries are added one by one, and a count that is too high
        // ends in a truncated read.
        t.clear(dst);
        for (uint32_t i = 0; i < count; ++i) {
            std::string key;
            if (!body.str(key)) return false;
            uint8_t et;
            Reader eb{nullptr, 0, {}};
            if (!body.item(et, eb)) return false;
            void* slot = t.entry(dst, key);
            if (!slot) return body.fail("'" + key + "' is not a valid key");
            if (!decodeValue(*t.element, slot, et, eb, depth + 1)) return body.fail(eb.error);
        }
        return true;
    }
    case Kind::Record: {
        const engine::TypeInfo* rec = t.target();
        if (!rec) return body.fail("record type not registered");
        if (!expect(kRecord, 0)) return false;
        return decodeRecord(*rec, dst, body, depth + 1);
    }
    default:
        return true;  // references are not stored; they stay unset
    }
}

bool decodeRecord(const engine::TypeInfo& type, void* self, Reader& body, int depth) {
    std::string name;
    if (!body.str(name)) return false;
    // The name must match exactly, for nested records as well, so renaming a type makes its
    // existing files unreadable.
    if (name != type.name) return body.fail("holds a " + name + ", not a " + type.name);
    uint32_t count;
    if (!body.u32(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::string field;
        if (!body.str(field)) return false;
        uint8_t tag;
        Reader vb{nullptr, 0, {}};
        // The value is consumed before the field is looked up; that is how an unknown field gets
        // skipped with the reader already at the next name.
        if (!body.item(tag, vb)) return false;
        // findField may point this at another part of the object, so the address below must be
        // taken from owner and not from self.
        void* owner = self;
        const engine::FieldInfo* f = type.findField(field, &owner);
        if (!f || f->isProperty) continue;  // a field this version does not know
        if (tag == kNull && (f->type->kind == Kind::AssetRef || f->type->kind == Kind::ComponentRef ||
                             f->type->kind == Kind::ObjectRef || f->type->kind == Kind::TemplateRef))
            continue;
        // Each level puts its field name in front, so a problem deep inside reads like "outer:
        // inner: wrong value length". Fields the file lacks keep the value the object was created
        // with.
        if (!decodeValue(*f->type, f->address(owner), tag, vb, depth)) return body.fail(field + ": " + vb.error);
    }
    return true;
}

} // namespace

std::string ObjectSerializer::GetSavePath(const std::string& name) {
    return SaveFiles::path(name);
}

// Gives 9 bytes: the four leading ones, the null tag and a length of zero.
std::string ObjectSerializer::EncodeNull() {
    std::string out(kMagic, 4);
    size_t at = begin(out, kNull);
    finish(out, at);
    return out;
}

// The fields are reached by address through the type information, so self must really point to an
// object of this type.
std::string ObjectSerializer::Encode(const engine::TypeInfo& type, const void* self) {
    std::string out(kMagic, 4);
    encodeRecord(type, self, out);
    return out;
}

engine::Result<ObjectSerializer::Held> ObjectSerializer::Decode(const std::string& bytes, const engine::TypeInfo& type,
                                                                void* self) {
    auto failWith = [](const std::string& why) { return engine::fail("", "", why); };
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) return failWith("not an object file");
    Reader r{bytes.data() + 4, bytes.size() - 4, {}};
    uint8_t tag;
    Reader body{nullptr, 0, {}};
    if (!r.item(tag, body)) return failWith(r.error);
    // One file holds exactly one value; anything left over marks it as damaged.
    if (r.n != 0) return failWith("bytes after the object");
    if (tag == kNull) return Held::Null;
    if (tag != kRecord) return failWith("does not hold an object");
    // Decode into a scratch object so a failure leaves `self` untouched.
    const engine::ValueType* vt = type.valueType;
    if (!vt) return failWith("not a record type");
    // From here on there is no early return before destroy, so the scratch object is released on
    // success and on failure. Because it replaces self as a whole, fields absent from the file do
    // not keep the earlier values of self.
    void* scratch = vt->create();
    bool ok = decodeRecord(type, scratch, body, 0);
    if (ok) vt->moveAssign(self, scratch);
    vt->destroy(scratch);
    // The message belongs to the reader and not to the scratch object, so it is still there after
    // the destroy.
    if (!ok) return failWith(body.error);
    return Held::Object;
}

bool ObjectSerializer::writeBytesTo(const std::string& path, const std::string& bytes) {
    return engine::Storage::writeFileAtomic(path, bytes);
}

std::optional<std::string> ObjectSerializer::readBytesFrom(const std::string& path) {
    // A missing file is an ordinary case and gives no warning, while one that exists but cannot be
    // read is logged. Both return nullopt, so the caller cannot tell them apart.
    if (!engine::Storage::exists(path)) return std::nullopt;
    auto bytes = engine::Storage::readFile(path, engine::Storage::Links::Refuse);
    if (!bytes) {
        engine::logf(engine::LogLevel::Warning, "object file ", path, " cannot be read: ", bytes.problem().text());
        return std::nullopt;
    }
    return std::move(bytes).value();
}

bool ObjectSerializer::writeBytes(const std::string& name, const std::string& bytes) {
    return writeBytesTo(GetSavePath(name), bytes);
}

std::optional<std::string> ObjectSerializer::readBytes(const std::string& name) {
    return readBytesFrom(GetSavePath(name));
}

} // namespace Kernel
