/*
 * Runs, reads and writes console commands on their owning components through the reflection
 * registry. Each operation asks Owner for the component again, so once it is destroyed calls do
 * nothing and reads come back empty. Fields and properties share one path: ownerAt finds the
 * address the accessor needs, then read or write uses it.
 */
#include "console/CommandInfoCache.h"

#include <any>

namespace Kernel::Console {

namespace {

// The owner's address at the level of its type that declares `member`, or null when the owner
// is gone or does not have the member.
void* ownerAt(engine::Component* owner, const engine::FieldInfo& member) {
    if (!owner) return nullptr;
    const engine::TypeInfo* t = engine::Registry::instance().typeOf(*owner);
    if (!t) return nullptr;
    void* self = engine::Registry::self(owner);
    for (const engine::TypeInfo* level = t; level; level = level->base) {
        // Matched by address, not by name: a copy of the FieldInfo would never be found, and
        // same-named fields at two levels stay distinct.
        for (auto& f : level->fields)
            if (&f == &member) return t->adjustTo(level, self);
    }
    return nullptr;
}

engine::Value read(engine::Component* owner, const engine::FieldInfo& member) {
    void* self = ownerAt(owner, member);
    return self && member.getter ? member.getter(self) : engine::Value{};
}

void write(engine::Component* owner, const engine::FieldInfo& member, const engine::Value& value) {
    void* self = ownerAt(owner, member);
    // Without a setter the write is dropped silently.
    if (self && member.setter) member.setter(self, value);
}

} // namespace

void MethodInfoCache::Invoke() {
    if (engine::Component* c = Owner.get()) Method->invokeBoxed(c);
}

engine::Value MethodInfoCache::GetValue() {
    engine::Component* c = Owner.get();
    return c ? Method->invoke(c, {}).valueOr(engine::Value{}) : engine::Value{};
}

engine::Value PropertyInfoCache::GetValue() { return read(Owner.get(), *Property); }
void PropertyInfoCache::SetValue(const engine::Value& value) { write(Owner.get(), *Property, value); }

std::shared_ptr<ISelectorList> PropertyInfoCache::GetSelectorValues() {
    engine::Component* c = Owner.get();
    if (!c) return nullptr;
    const engine::TypeInfo* t = engine::Registry::instance().typeOf(*c);
    const engine::MethodInfo* m = t ? t->findMethod(Command.Selector, 0) : nullptr;
    if (!m) return nullptr;
    std::any result = m->invokeBoxed(c);
    // The pointer form yields null on a mismatch instead of throwing. The match is exact: a
    // shared_ptr to a derived list type also ends in nullptr.
    if (auto* list = std::any_cast<std::shared_ptr<ISelectorList>>(&result)) return *list;
    return nullptr;
}

engine::Value FieldInfoCache::GetValue() { return read(Owner.get(), *Field); }
void FieldInfoCache::SetValue(const engine::Value& value) { write(Owner.get(), *Field, value); }

} // namespace Kernel::Console
