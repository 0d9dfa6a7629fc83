/*
 * Collects the marked methods and properties of the world's components into records, shows them as
 * rows in a panel and runs them by click or hotkey. SearchCommands fills the cache once, at the
 * first frame if Enabled, else at the first Show. Rows are built only at the first Show, but
 * hotkeys work as soon as the search is done. The cache owns the records; row handlers and labels
 * hold plain pointers into it, so a record must outlive its row. What cannot become a command or a
 * row is logged and left out.
 */
#include "console/ZorazConsole.h"

#include <algorithm>
#include <string>

#include "console/ConsoleSelector.h"
#include "console/AssertAttribute.h"
#include "console/ConsoleSlider.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/scene/scene_data.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"

namespace Kernel::Console {

namespace {

const char* kindName(ConsoleInputType t) {
    switch (t) {
        case ConsoleInputType::Button: return "button";
        case ConsoleInputType::Slider: return "slider";
        case ConsoleInputType::Selector: return "selector";
    }
    return "?";
}

// The command marker of method `name` on `type`: its own, else one that a base type puts on
// a method of the same name (markers are inherited).
const ConsoleCommand* methodMarker(const engine::TypeInfo& type, const std::string& name) {
    // The walk goes from the derived type to its bases and does not stop at an unmarked method. An
    // override without a marker thus still takes the one its base gave that name, while a marker
    // of its own wins.
    for (const engine::TypeInfo* t = &type; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == name)
                if (const ConsoleCommand* c = engine::findMarker<ConsoleCommand>(m.markers)) return c;
    return nullptr;
}

// Method names of a type and its bases, base first, each once.
std::vector<std::string> methodNames(const engine::TypeInfo& type) {
    std::vector<const engine::TypeInfo*> chain;
    for (const engine::TypeInfo* t = &type; t; t = t->base) chain.push_back(t);
    std::vector<std::string> names;
    // Walking the chain backwards puts base methods first. An overridden method keeps the place of
    // its base entry and appears once, so it gives one command and not two.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& m : (*it)->methods)
            if (std::find(names.begin(), names.end(), m.name) == names.end()) names.push_back(m.name);
    return names;
}

void skipMember(const engine::Component& c, const std::string& member, const std::string& why) {
    engine::logf(engine::LogLevel::Warning, "console: ", c.typeName(), ".", member, " on '", c.object().name(),
                 "' is no command: ", why);
}

bool isKind(const engine::FieldInfo& f, std::initializer_list<engine::Kind> kinds) {
    return f.type && std::find(kinds.begin(), kinds.end(), f.type->kind) != kinds.end();
}

} // namespace

void ZorazConsole::onCreate() {
    // The activation control is there but cannot be seen until the panel opens.
    if (engine::Image* view = ActivateButtonView.get()) view->setAlpha(0);
}

void ZorazConsole::onStart() {
    // While Enabled is false the whole canvas is off; Show switches it on again if the console is
    // enabled later.
    if (engine::Canvas* canvas = ConsoleCanvas.get()) canvas->object().setActive(Enabled);
    if (engine::SceneObject* c = Container.get()) c->setActive(false);
    if (Enabled) SearchCommands();
}

void ZorazConsole::SearchCommands() {
    // Once only: the rows and their handlers point at these records.
    if (searched) return;
    // Set before the walk, so a second call returns at once. Components that appear later are not
    // picked up.
    searched = true;
    world().forEachComponent(false, [this](engine::Component* c) {
        const engine::TypeInfo* type = engine::Registry::instance().typeOf(*c);
        if (!type) return true;
        for (const std::string& name : methodNames(*type)) {
            const ConsoleCommand* cmd = methodMarker(*type, name);
            if (!cmd) continue;
            if (cmd->Type != ConsoleInputType::Button) {
                skipMember(*c, name, std::string("a method can only be a button, its marker makes it a ") + kindName(cmd->Type));
                continue;
            }
            // The name may belong to several overloads; only the one with zero parameters will do.
            const engine::MethodInfo* m = type->findMethod(name, 0);
            if (!m) {
                skipMember(*c, name, "a button's method must take no parameters");
                continue;
            }
            auto record = std::make_unique<MethodInfoCache>(*cmd, *c, *m);
            // Each record sits in its own allocation, so its address stays the same when the
            // vector grows. The handlers and labels made in buildRow depend on that.
            cache.push_back(std::move(record));
        }
        type->forEachField([&](const engine::FieldInfo& f) {
            const ConsoleCommand* cmd = engine::findMarker<ConsoleCommand>(f.markers);
            if (!cmd) return;
            // A marker on a plain field is reported rather than ignored, so that the missing row
            // can be explained.
            if (!f.isProperty) {
                skipMember(*c, f.name, "fields are not searched; register it as a property");
                return;
            }
            if (cmd->Type == ConsoleInputType::Button) {
                skipMember(*c, f.name, "a property can only be a slider or a selector");
                return;
            }
            // The value's kind is not checked here; buildRow does that before it spawns the row.
            cache.push_back(std::make_unique<PropertyInfoCache>(*cmd, *c, f));
        });
        return true;
    });
}

void ZorazConsole::Show() {
    // Nothing changes while the console is disabled or its object is inactive, not even
    // consoleVisible.
    if (!object().activeInTree() || !Enabled) return;
    consoleVisible = !consoleVisible;
    if (engine::Canvas* canvas = ConsoleCanvas.get()) canvas->object().setActive(true);
    if (engine::SceneObject* c = Container.get()) c->setActive(consoleVisible);
    if (engine::Image* view = ActivateButtonView.get()) {
        view->setAlpha(consoleVisible ? 1.0f : 0.0f);
        if (consoleVisible) {
            engine::Transform& t = view->transform();
            // The spin lasts two seconds, so a quick close and reopen can find the last one still
            // running. It is ended before the angle is reset; otherwise two tweens would turn the
            // same transform.
            engine::Tweens::kill(t);
            t.setLocalEulerAngles({0, 0, 0});
            engine::Tweens::localRotation(t, {0, 0, -180}, 2.0f).setEase(engine::Ease::OutBounce);
        }
    }
    // Runs at the first successful Show only. SearchCommands returns at once if onStart has
    // already searched, and inited is set after one attempt, however many rows came out of it.
    if (!inited) {
        // Switched on after the first frame (by a scenario or a test): search now.
        SearchCommands();
        buildRows();
        inited = true;
    }
}

void ZorazConsole::onUpdate() {
    if (!Enabled) return;
    const engine::InputState& in = world().input();
    // Handled before the labels, so rows built by this key press get their live text in the same
    // frame.
    if (in.keyDown(engine::KeyCode::BackQuote)) Show();
    if (!searched) return;
    // Runs each frame, whether the panel is open or closed, and replaces the name that buildRow
    // wrote on the row.
    for (auto& [record, label] : labels)
        if (engine::Label* l = label.get()) l->setText(engine::valueToText(record->GetValue()));
    // Collected first: a command may change what the console holds (a level load, ...).
    std::vector<CommandInfoCache*> pressed;
    // A command without a key is passed over. If two commands share a key, both run, in the order
    // the search found them.
    for (auto& record : cache)
        if (record->Command.Key && in.keyDown(*record->Command.Key)) pressed.push_back(record.get());
    for (CommandInfoCache* record : pressed) record->Invoke();
}

void ZorazConsole::skip(const CommandInfoCache& record, const std::string& why) const {
    const engine::Component* owner = record.Owner.get();
    // The member's name lives in the derived records, so the casts find out which kind this is.
    // The owner may be gone by now, hence the text for a destroyed component in the log line.
    std::string member;
    if (auto* p = dynamic_cast<const PropertyInfoCache*>(&record)) member = p->Property->name;
    if (auto* m = dynamic_cast<const MethodInfoCache*>(&record)) member = m->Method->name;
    engine::logf(engine::LogLevel::Warning, "console: row \"", record.Name, "\" (",
                 owner ? std::string(owner->typeName()) : std::string("a destroyed component"), ".", member,
                 ") skipped: ", why);
}

void ZorazConsole::buildRows() {
    labels.clear();
    // Rows is preferred as the parent; without it the rows go straight into Container.
    engine::SceneObject* parent = Rows.get() ? Rows.get() : Container.get();
    if (!parent) {
        engine::Log::error("console: no Container to build the rows in");
        return;
    }
    // Only rows that were really built are counted, so the count can be lower than the size of the
    // cache.
    for (auto& record : cache)
        if (buildRow(*record, &parent->transform())) ++rowCount_;
}

bool ZorazConsole::buildRow(CommandInfoCache& record, engine::Transform* parent) {
    const ConsoleCommand& cmd = record.Command;
    auto spawn = [&](const engine::TemplateRef& tpl) -> engine::SceneObject* {
        engine::SceneObject* row = engine::spawnTemplate(world(), tpl, parent);
        if (!row) skip(record, "its row template '" + tpl.path + "' cannot be spawned");
        return row;
    };
    const auto key = engine::HandlerKey::of(&ZorazConsole::buildRow);
    switch (cmd.Type) {
        case ConsoleInputType::Button: {
            engine::SceneObject* row = spawn(ConsoleButton);
            if (!row) return false;
            engine::Label* label = row->getComponentInChildren<engine::Label>(true);
            if (label) label->setText(record.Name);
            // Labels listed here are rewritten by onUpdate with the record's current value; for
            // other buttons the name stays.
            if (label && record.IsLabel()) labels.emplace_back(&record, engine::Ref<engine::Label>(label));
            if (engine::Button* b = row->getComponent<engine::Button>())
                b->onClick.addFor(this, key, [r = &record] { r->Invoke(); });
            return true;
        }
        case ConsoleInputType::Slider: {
            auto* p = dynamic_cast<PropertyInfoCache*>(&record);
            // Checked before the spawn, so a property of the wrong kind leaves no row behind.
            if (!p || !isKind(*p->Property, {engine::Kind::Float, engine::Kind::Double})) {
                skip(record, "a slider's value must be a float");
                return false;
            }
            engine::SceneObject* row = spawn(ConsoleSlider);
            if (!row) return false;
            auto* slider = row->getComponent<Console::ConsoleSlider>();
            if (!slider || !slider->Slider) {
                skip(record, "its row template has no ConsoleSlider with a slider");
                return false;
            }
            // Reads the property anew at each call and gives 0 if the value does not convert to a
            // number. It refers to the record itself, which the cache keeps alive after this
            // method returns.
            auto current = [&record] {
                double v = 0;
                engine::valueToDouble(record.GetValue(), v);
                return static_cast<float>(v);
            };
            slider->Set(record.Name, current(), cmd.MinValue, cmd.MaxValue);
            slider->SetValue(current());
            // The handler holds a Ref and not the raw pointer, so it can tell when the row has
            // been destroyed and then does nothing.
            engine::Ref<Console::ConsoleSlider> ref(slider);
            slider->Slider->onValueChanged.addFor(this, key, [ref, r = &record, current](float x) {
                Console::ConsoleSlider* s = ref.get();
                if (!s) return;
                s->SetValue(x);
                // The property is written first and read back for the label. If its setter limits
                // 2.5 to 2, the label shows "2.00".
                r->SetValue(static_cast<double>(x));
                s->Set(r->Name, current(), r->Command.MinValue, r->Command.MaxValue);
            });
            return true;
        }
        case ConsoleInputType::Selector: {
            auto* p = dynamic_cast<PropertyInfoCache*>(&record);
            if (!p || !isKind(*p->Property, {engine::Kind::Int32})) {
                skip(record, "a selector's value must be a 32-bit integer (the position of the choice)");
                return false;
            }
            // Asked for once, when the row is built; later changes to the choices do not reach the
            // row.
            std::shared_ptr<ISelectorList> choices = p->GetSelectorValues();
            if (!choices) {
                skip(record, "its method '" + cmd.Selector + "' yields no selector list");
                return false;
            }
            engine::SceneObject* row = spawn(ConsoleSelector);
            if (!row) return false;
            auto* selector = row->getComponent<Console::ConsoleSelector>();
            if (!selector) {
                skip(record, "its row template has no ConsoleSelector");
                return false;
            }
            // Stays 0, the first choice, if the value does not convert to an integer.
            int64_t position = 0;
            engine::valueToInt(record.GetValue(), position);
            selector->Set(record.Name);
            // The row copies the pairs, so the shared list may be released at the end of this
            // case.
            selector->SetValues(choices.get(), static_cast<int>(position));
            // This writes the value of the chosen pair, while the property was read above as a
            // position. Lists whose values equal their positions, such as OffOnChoices with 0 and
            // 1, therefore show the same choice when the row is built again.
            selector->actionExecuted.addFor(this, key, [r = &record](const engine::Value& v) { r->SetValue(v); });
            return true;
        }
    }
    return false;
}

void ZorazConsole::reflect(engine::TypeBuilder<ZorazConsole>& t) {
    t.fullName("Kernel.Console.ZorazConsole");
    // The marker makes checkShippedSwitches report a scene or template in which the console is
    // left enabled.
    t.field("Enabled", &ZorazConsole::Enabled).mark(AssertAttribute(AssertionConditionType::False));
    t.field("ConsoleCanvas", &ZorazConsole::ConsoleCanvas);
    t.field("Container", &ZorazConsole::Container);
    t.field("Rows", &ZorazConsole::Rows);
    t.field("ActivateButtonView", &ZorazConsole::ActivateButtonView);
    t.field("ConsoleButton", &ZorazConsole::ConsoleButton);
    t.field("ConsoleSlider", &ZorazConsole::ConsoleSlider);
    t.field("ConsoleSelector", &ZorazConsole::ConsoleSelector);
    t.property("IsOpen", &ZorazConsole::IsOpen);
    t.property("RowCount", &ZorazConsole::RowCount);
    t.method("Show", &ZorazConsole::Show);
}

} // namespace Kernel::Console
