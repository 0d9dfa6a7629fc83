#pragma once
// The console's record of one command it found: the marker, the member and the component
// that owns it. After the search the panel uses only these operations (and the selector's
// choices), so it never needs to know what kind of member stands behind a row.
#include <memory>
#include <string>

#include "console/ConsoleCommand.h"
#include "console/SelectorList.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace Kernel::Console {

class CommandInfoCache {
public:
    CommandInfoCache(ConsoleCommand command, engine::Component& owner)
        : Name(command.Name), Command(std::move(command)), Owner(&owner) {}
    virtual ~CommandInfoCache() = default;

    std::string Name;
    ConsoleCommand Command;
    engine::Ref<engine::Component> Owner;  // target of every call; reads empty once destroyed

    virtual void Invoke() {}
    virtual engine::Value GetValue() { return {}; }
    virtual void SetValue(const engine::Value&) {}
    virtual bool IsLabel() const { return false; }
    virtual std::string GetLabel() { return {}; }
};

class MethodInfoCache : public CommandInfoCache {
public:
    MethodInfoCache(ConsoleCommand command, engine::Component& owner, const engine::MethodInfo& method)
        : CommandInfoCache(std::move(command), owner), Method(&method) {}
    const engine::MethodInfo* Method;

    // Calls the method and drops its result.
    void Invoke() override;
    // Calls the method and returns its result.
    engine::Value GetValue() override;
    // The method returns a value: its row shows that value instead of the name.
    bool IsLabel() const override { return !Method->returnsVoid; }
};

class PropertyInfoCache : public CommandInfoCache {
public:
    PropertyInfoCache(ConsoleCommand command, engine::Component& owner, const engine::FieldInfo& property)
        : CommandInfoCache(std::move(command), owner), Property(&property) {}
    const engine::FieldInfo* Property;

    engine::Value GetValue() override;
    void SetValue(const engine::Value& value) override;
    // Calls the parameterless method named by the marker's Selector on the owner; null when
    // there is no such method or it returns something other than a selector list.
    std::shared_ptr<ISelectorList> GetSelectorValues();
};

class FieldInfoCache : public CommandInfoCache {
public:
    FieldInfoCache(ConsoleCommand command, engine::Component& owner, const engine::FieldInfo& field)
        : CommandInfoCache(std::move(command), owner), Field(&field) {}
    const engine::FieldInfo* Field;

    engine::Value GetValue() override;
    void SetValue(const engine::Value& value) override;
};

} // namespace Kernel::Console
