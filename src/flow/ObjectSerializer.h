#pragma once
// Binary object files in the storage folder ("<name>.save"), in a self-describing
// tag-length-value encoding of our own:
//
//   file    := "ZOB1" value
//   value   := tag:u8 length:u32le payload[length]
//   tags    :  0 null | 1 bool (1 byte) | 2 int32 | 3 int64 | 4 float | 5 double (little
//              endian) | 6 string (UTF-8 bytes) | 7 enum (int64) | 8 floats (vectors, colours:
//              count:u8 then floats) | 9 list (count:u32, values) | 10 map (count:u32, then
//              key string value and value per entry) | 11 record (type name string value,
//              count:u32, then name string value and value per field)
//
// Records are written with every reflected field (not properties); references are written as
// null and read back as unset. Reading skips fields it does not know. Any decoding error, a
// record of another type or a truncated file gives a fresh object, never a crash.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/result.h"
#include "platform/reflect/registry.h"

namespace Kernel {

class ObjectSerializer {
public:
    static std::string GetSavePath(const std::string& name);

    // Encodes a reflected record (its dynamic type when it is polymorphic); null writes null.
    static std::string Encode(const engine::TypeInfo& type, const void* self);
    static std::string EncodeNull();
    // What a good file held: an object (now in `self`) or null (self untouched).
    enum class Held { Object, Null };
    // Decodes into `self` (of `type`); on any error or another type self is untouched and the
    // problem says why.
    static engine::Result<Held> Decode(const std::string& bytes, const engine::TypeInfo& type, void* self);

    // Writes o (null: an absent value) to GetSavePath(name). False when it cannot be written.
    template <typename T>
    static bool Save(const std::string& name, const T* o) {
        if (!o) return writeBytes(name, EncodeNull());
        const engine::TypeInfo* t = dynamicType(*o);
        if (!t) return false;
        return writeBytes(name, Encode(*t, dynamic_cast_void(o)));
    }

    // The object in the file; a default T when the file is missing, unreadable or holds
    // something that is not a T; nullopt when the file holds an absent value.
    template <typename T>
    static std::optional<T> Load(const std::string& name) {
        const engine::TypeInfo& t = engine::Registry::instance().add<T>();
        auto bytes = readBytes(name);
        if (!bytes) return T{};
        T out{};
        engine::Result<Held> held = Decode(*bytes, t, &out);
        if (!held) return T{};
        if (*held == Held::Null) return std::nullopt;
        return out;
    }

    static bool writeBytes(const std::string& name, const std::string& bytes);
    static std::optional<std::string> readBytes(const std::string& name);
    static bool writeBytesTo(const std::string& path, const std::string& bytes);
    static std::optional<std::string> readBytesFrom(const std::string& path);

private:
    template <typename T>
    static const engine::TypeInfo* dynamicType(const T& o) {
        if constexpr (std::is_polymorphic_v<T>) {
            if (auto* t = engine::Registry::instance().find(std::type_index(typeid(o)))) return t;
        }
        return &engine::Registry::instance().add<T>();
    }
    template <typename T>
    static const void* dynamic_cast_void(const T* o) {
        if constexpr (std::is_polymorphic_v<T>) return dynamic_cast<const void*>(o);
        else return o;
    }
};

} // namespace Kernel
