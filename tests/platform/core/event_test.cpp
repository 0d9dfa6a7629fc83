// Multicast events: order, removal by target and function, raises over a snapshot.
#include <gtest/gtest.h>

#include "platform/core/event.h"
#include "platform/core/subscriptions.h"
#include "platform/core/world.h"

using namespace engine;

namespace {

struct Listener {
    std::vector<std::string>* log;
    std::string name;
    Event<int>* ev = nullptr;
    Listener* other = nullptr;
    void onA(int v) { log->push_back(name + ".a" + std::to_string(v)); }
    void onB(int v) { log->push_back(name + ".b" + std::to_string(v)); }
    void removeSelf(int) {
        log->push_back(name + ".self");
        ev->remove(this, &Listener::removeSelf);
    }
    void removeOther(int) {
        log->push_back(name + ".other");
        ev->remove(other, &Listener::onA);
    }
};

TEST(Event, SubscriptionOrderAndRemovalByTargetAndFunction) {
    std::vector<std::string> log;
    Event<int> ev;
    Listener x{&log, "x"}, y{&log, "y"};
    ev.add(&x, &Listener::onA);
    ev.add(&y, &Listener::onA);
    ev.add(&x, &Listener::onB);
    ev.raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"x.a1", "y.a1", "x.b1"}));
    log.clear();
    ev.remove(&x, &Listener::onA);  // same function, other target stays
    ev.remove(&y, &Listener::onB);  // not subscribed: nothing happens
    ev.raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"y.a2", "x.b2"}));
}

TEST(Event, RemovalDuringRaiseAppliesFromTheNextRaise) {
    std::vector<std::string> log;
    Event<int> ev;
    Listener a{&log, "a", &ev}, b{&log, "b", &ev};
    a.other = &b;
    ev.add(&a, &Listener::removeSelf);
    ev.add(&a, &Listener::removeOther);
    ev.add(&b, &Listener::onA);
    ev.raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a.self", "a.other", "b.a1"}));
    log.clear();
    ev.raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a.other"}));
}

class Sub : public Component {
public:
    int hits = 0;
    void on() { ++hits; }
};

TEST(Event, HandlersOfDestroyedComponentsAreSkipped) {
    World world;
    Event<> ev;
    auto& o = world.createObject("o");
    Sub& s = o.addComponent<Sub>();
    ev.add(&s, &Sub::on);
    ev.raise();
    EXPECT_EQ(s.hits, 1);
    world.destroy(o);
    ev.raise();  // destroy requested: the component counts as none already
    EXPECT_EQ(s.hits, 1);
    world.step(0.016f);
    ev.raise();  // must not touch freed memory (the sanitizer build checks it)
    EXPECT_EQ(ev.count(), 0u);
}

// The subscription member: clear() and the destructor undo every handler it added, a second
// add of the same handler is ignored, and an event destroyed first is left alone.
TEST(Subscriptions, UndoTheirHandlersOnClearAndDestruction) {
    std::vector<std::string> log;
    Listener a{&log, "a"};
    Event<int> ev, other;
    {
        Subscriptions subs;
        subs.add(ev, &a, &Listener::onA);
        subs.add(ev, &a, &Listener::onA);
        subs.add(other, &a, &Listener::onB);
        ev.raise(1);
        other.raise(2);
        EXPECT_EQ(log, (std::vector<std::string>{"a.a1", "a.b2"}));
        subs.clear();
        EXPECT_TRUE(subs.empty());
        EXPECT_EQ(ev.count() + other.count(), 0u);
        subs.add(ev, &a, &Listener::onA);
        EXPECT_EQ(ev.count(), 1u);
    }
    EXPECT_EQ(ev.count(), 0u) << "the destructor removes what is left";

    Subscriptions outliving;
    {
        Event<int> shortLived;
        outliving.add(shortLived, &a, &Listener::onA);
    }
    outliving.clear();  // must not touch the destroyed event (the sanitizer build checks it)
    EXPECT_TRUE(outliving.empty());
}

} // namespace
