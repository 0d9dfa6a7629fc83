#pragma once
// The choices a selector command offers: pairs of a display name and a value, in the order
// they were added. A selector method returns one as a shared ISelectorList:
//
//   std::shared_ptr<ISelectorList> LevelChoices() const {
//       auto list = std::make_shared<SelectorList<int32_t>>();
//       list->Add("Level 1", 0);
//       return list;
//   }
//
// Values are held as loose values (engine::Value), the form the registry sets properties with.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/reflect/registry.h"

namespace Kernel::Console {

using SelectorPair = std::pair<std::string, engine::Value>;

// Any selector list, whatever its value type: the pairs in order.
class ISelectorList {
public:
    virtual ~ISelectorList() = default;
    virtual const std::vector<SelectorPair>& pairs() const = 0;
};

template <typename T>
class SelectorList : public ISelectorList {
public:
    SelectorList() = default;

    void Add(std::string displayName, const T& value) {
        if constexpr (std::is_same_v<T, engine::Value>) _values.emplace_back(std::move(displayName), value);
        else _values.emplace_back(std::move(displayName), engine::ValueTypeOf<T>::get()->get(&value));
    }

    const std::vector<SelectorPair>& pairs() const override { return _values; }
    auto begin() const { return _values.begin(); }
    auto end() const { return _values.end(); }
    size_t size() const { return _values.size(); }

    // The display name of the i-th pair; a position outside the list is an error.
    const std::string& operator[](size_t i) const {
        if (i >= _values.size()) throw std::out_of_range("selector list has no position " + std::to_string(i));
        return _values[i].first;
    }

    // The same pairs, in the same order, as a list of loose values.
    explicit operator SelectorList<engine::Value>() const
        requires(!std::is_same_v<T, engine::Value>)
    {
        SelectorList<engine::Value> out;
        for (auto& [name, value] : _values) out.Add(name, value);
        return out;
    }

private:
    std::vector<SelectorPair> _values;
};

// The choices of an on/off switch: "Off" 0 and "On" 1, so the position is the value.
inline std::shared_ptr<ISelectorList> OffOnChoices() {
    auto list = std::make_shared<SelectorList<int32_t>>();
    list->Add("Off", 0);
    list->Add("On", 1);
    return list;
}

} // namespace Kernel::Console
