/*
 * Keeps a position in a copied list of choices, moves it with wrap-around and raises the chosen
 * value to whoever listens. Set has to come before SetValues, because Set alone does not redraw
 * the label. Both belong before the first frame, when onStart decides from the size of the list
 * whether to wire the buttons. Each move ends in refresh, so the label follows _index.
 */
#include "console/ConsoleSelector.h"

namespace Kernel::Console {

void ConsoleSelector::SetValues(const ISelectorList* selector, int index) {
    // An index of -1 keeps the position already held; one outside the list is stored as it is and
    // shown as "?".
    if (index != -1) _index = index;
    _list = selector ? selector->pairs() : std::vector<SelectorPair>{};
    refresh();
}

void ConsoleSelector::onStart() {
    if (_list.size() <= 1) return;  // nothing to choose between: no button does anything
    if (engine::Button* b = leftButton.get()) b->onClick.add(this, &ConsoleSelector::Previous);
    if (engine::Button* b = rightButton.get()) b->onClick.add(this, &ConsoleSelector::Next);
    if (engine::Button* b = actionButton.get()) b->onClick.add(this, &ConsoleSelector::Apply);
}

void ConsoleSelector::Previous() {
    int count = static_cast<int>(_list.size());
    if (count == 0) return;
    // A position from outside the list (a stale current value) steps in from the ends.
    _index = (_index <= 0 || _index > count) ? count - 1 : _index - 1;
    refresh();
}

void ConsoleSelector::Next() {
    int count = static_cast<int>(_list.size());
    if (count == 0) return;
    // With three choices, 2 wraps to 0, and a stale 7 or -1 also lands on 0.
    _index = (_index < 0 || _index + 1 >= count) ? 0 : _index + 1;
    refresh();
}

void ConsoleSelector::Apply() {
    if (_index < 0 || _index >= static_cast<int>(_list.size())) return;
    // Listeners get the value of the pair, not its position.
    if (!actionExecuted.empty()) actionExecuted.raise(_list[static_cast<size_t>(_index)].second);
}

void ConsoleSelector::refresh() {
    bool inside = _index >= 0 && _index < static_cast<int>(_list.size());
    std::string choice = inside ? _list[static_cast<size_t>(_index)].first : "?";
    if (engine::Label* l = actionText.get()) l->setText(_propertyName + " - " + choice);
}

void ConsoleSelector::reflect(engine::TypeBuilder<ConsoleSelector>& t) {
    t.fullName("Kernel.Console.ConsoleSelector");
    t.field("leftButton", &ConsoleSelector::leftButton);
    t.field("rightButton", &ConsoleSelector::rightButton);
    t.field("actionButton", &ConsoleSelector::actionButton);
    t.field("actionText", &ConsoleSelector::actionText);
    t.field("_index", &ConsoleSelector::_index);
    t.field("_propertyName", &ConsoleSelector::_propertyName);
    t.method("Previous", &ConsoleSelector::Previous);
    t.method("Next", &ConsoleSelector::Next);
    t.method("Apply", &ConsoleSelector::Apply);
}

} // namespace Kernel::Console
