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
    // Reads {"Items": [...]}. On malformed text or values that do not fit, returns an empty
    // list and, when `error` is given, the reason.
    template <typename T>
    static std::vector<T> FromJson(std::string_view json, std::string* error = nullptr) {
        const engine::TypeInfo& info = engine::Registry::instance().add<Wrapper<T>>();
        engine::JsonParseResult parsed = engine::parseJson(json);
        if (!parsed.ok) {
            if (error) *error = parsed.error;
            return {};
        }
        Wrapper<T> w;
        std::vector<engine::DataProblem> problems;
        engine::DataReader r;
        r.problems = &problems;
        r.unknownFieldsAreProblems = false;
        if (!engine::readFields(info, &w, parsed.value, r)) {
            if (error) *error = problems.empty() ? "invalid value" : problems.front().path + ": " + problems.front().reason;
            return {};
        }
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
