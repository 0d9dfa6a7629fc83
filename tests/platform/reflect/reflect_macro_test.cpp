// ENGINE_REFLECT declares the registration hook without touching the access of what follows:
// a struct's members after it stay public, a class's stay private, and the registry still
// reaches the hook and the type's name.
#include <gtest/gtest.h>

#include <vector>

#include "platform/reflect/registry.h"

namespace {

struct OpenRecord {
    ENGINE_REFLECT(OpenRecord)
    int visible = 1;
};
void OpenRecord::reflect(engine::TypeBuilder<OpenRecord>& t) { t.field("visible", &OpenRecord::visible); }

class ClosedRecord {
    ENGINE_REFLECT(ClosedRecord)
    int hidden = 2;
public:
    int read() const { return hidden; }
    bool operator==(const ClosedRecord&) const = default;
};
void ClosedRecord::reflect(engine::TypeBuilder<ClosedRecord>& t) { t.property("read", &ClosedRecord::read); }

// Records used in fields are registered with their first user, private hook or not.
struct Shelf {
    ENGINE_REFLECT(Shelf)
    std::vector<ClosedRecord> items;
};
void Shelf::reflect(engine::TypeBuilder<Shelf>& t) { t.field("items", &Shelf::items); }

template <typename T>
concept HasVisible = requires(T r) { r.visible; };
template <typename T>
concept HasHidden = requires(T r) { r.hidden; };

static_assert(HasVisible<OpenRecord>, "a struct's members after ENGINE_REFLECT stay public");
static_assert(!HasHidden<ClosedRecord>, "a class's members after ENGINE_REFLECT stay private");

} // namespace

TEST(ReflectMacro, RegistersWithTheTypesOwnName) {
    auto& r = engine::Registry::instance();
    EXPECT_EQ(r.add<OpenRecord>().name, "OpenRecord");
    EXPECT_EQ(r.add<ClosedRecord>().name, "ClosedRecord");
    EXPECT_STREQ(engine::reflectedName<ClosedRecord>(), "ClosedRecord");
    ASSERT_NE(r.find("OpenRecord"), nullptr);
    EXPECT_EQ(r.find("OpenRecord")->fields.size(), 1u);
}

TEST(ReflectMacro, RecordsInFieldsAreRegisteredWithTheirUser) {
    auto& r = engine::Registry::instance();
    ASSERT_EQ(r.find("ClosedRecord"), nullptr) << "each test has a fresh registry";
    r.add<Shelf>();
    EXPECT_NE(r.find("ClosedRecord"), nullptr);
}
