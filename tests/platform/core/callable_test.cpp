#include "platform/core/callable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

using engine::Callable;

namespace {

// A function object that counts its live copies, to see that each copy is owned and freed once.
struct Counted {
    std::shared_ptr<int> live;
    int add;
    explicit Counted(std::shared_ptr<int> l, int a) : live(std::move(l)), add(a) { ++*live; }
    Counted(const Counted& o) : live(o.live), add(o.add) { ++*live; }
    ~Counted() { --*live; }
    int operator()(int x) const { return x + add; }
};

TEST(Callable, CopiesMovesAndFreesWhatItHolds) {
    auto live = std::make_shared<int>(0);
    {
        Callable<int(int)> a = Counted(live, 10);
        EXPECT_EQ(*live, 1);
        Callable<int(int)> b = a;  // a copy of its own
        EXPECT_EQ(*live, 2);
        EXPECT_EQ(b(1), 11);
        Callable<int(int)> c = std::move(a);  // moves the object, no new copy
        EXPECT_EQ(*live, 2);
        EXPECT_FALSE(a);
        EXPECT_EQ(c(2), 12);
        b = c;  // replacing frees the old one
        EXPECT_EQ(*live, 2);
        c = nullptr;
        EXPECT_EQ(*live, 1);
        EXPECT_TRUE(c == nullptr);
        EXPECT_EQ(b(3), 13);
    }
    EXPECT_EQ(*live, 0);
}

TEST(Callable, StateOfACopyIsItsOwn) {
    int calls = 0;
    Callable<int()> a = [n = 0]() mutable { return ++n; };
    Callable<int()> b = a;
    EXPECT_EQ(a(), 1);
    EXPECT_EQ(a(), 2);
    EXPECT_EQ(b(), 1);  // b holds the state as it was copied
    Callable<void()> sideEffect = [&calls] { ++calls; };
    sideEffect();
    EXPECT_EQ(calls, 1);
}

int twice(int x) { return 2 * x; }

TEST(Callable, EmptyUnlessGivenSomethingToCall) {
    Callable<int(int)> none;
    EXPECT_FALSE(none);
    int (*nullFn)(int) = nullptr;
    EXPECT_FALSE(Callable<int(int)>(nullFn));
    Callable<int(int)> fn = &twice;
    ASSERT_TRUE(fn);
    EXPECT_EQ(fn(21), 42);
}

TEST(Callable, PassesArgumentsByReferenceAndReturnsMoveOnlyResults) {
    Callable<void(std::string&, const std::string&)> append = [](std::string& out, const std::string& s) { out += s; };
    std::string text = "a";
    append(text, "bc");
    EXPECT_EQ(text, "abc");
    Callable<std::unique_ptr<int>()> make = [] { return std::make_unique<int>(7); };
    EXPECT_EQ(*make(), 7);
}

} // namespace
