#pragma once
// The JSON form of an array: an object with the single member "Items" holding it. The engine's
// record reader and writer work on objects, so arrays travel inside this wrapper.
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "platform/reflect/registry.h"
#include "platform/scene/data_reader.h"

namespace Kernel {

template <typename T>
class Wrapper {
    ENGINE_REFLECT(Wrapper)
public:
    std::vector<T> Items;
};

template <typename T>
void Wrapper<T>::reflect(engine::TypeBuilder<Wrapper<T>>& t) {
    t.field("Items", &Wrapper<T>::Items);
}

class JsonHelper {
public:
    // Reads {"Items": [...]}; the problem of malformed text or values that do not fit is the
    // first one found ("path: reason").
    template <typename T>
    static engine::Result<std::vector<T>> FromJson(std::string_view json) {
        const engine::TypeInfo& info = engine::Registry::instance().add<Wrapper<T>>();
        engine::JsonParseResult parsed = engine::parseJson(json);
        if (!parsed.ok) return engine::fail("", "", parsed.error);
        Wrapper<T> w;
        engine::DataReader r;
        r.unknownFieldsAreProblems = false;
        if (!engine::readFields(info, &w, parsed.value, r)) return r.firstProblem();
        return std::move(w.Items);
    }

    template <typename T>
    static std::string ToJson(const std::vector<T>& array, bool prettyPrint = false) {
        const engine::TypeInfo& info = engine::Registry::instance().add<Wrapper<T>>();
        Wrapper<T> w;
        w.Items = array;
        return engine::recordToJson(info, &w, prettyPrint);
    }
};

} // namespace Kernel
