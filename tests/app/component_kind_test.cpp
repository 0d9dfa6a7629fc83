// Kind bits answer "is this component a T?" on the frame's hot paths without a dynamic_cast.
// A type that derives from a kinded type or mixin but missed its bit (or a bit shared by two
// types) would silently drop out of the UI walk, so every registered component type, engine
// and game, is checked against the cast the bits replace.
#include <gtest/gtest.h>

#include <memory>

#include "effects/DamagePopup.h"
#include "effects/Popup.h"
#include "gameplay/Bubble.h"
#include "gameplay/Foam.h"
#include "gameplay/Player.h"
#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/mesh/Cuttable.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshVolume.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/reflect/registry.h"
#include "platform/render/MeshDrawer.h"
#include "platform/render/MeshSlot.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/RowLayout.h"
#include "platform/ui/ScrollList.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/pointer.h"

namespace app {
void registerGameTypes();
}

namespace {

using namespace engine;

template <typename T>
void expectSameAsCast(Component& c, const std::string& name) {
    static_assert(HasOwnComponentKind<T>, "only kinded types take the fast path");
    EXPECT_EQ(componentAs<T>(&c), dynamic_cast<T*>(&c)) << name << " as " << T::kComponentKind;
}

template <typename... Ts>
void expectAllSameAsCast(Component& c, const std::string& name) {
    (expectSameAsCast<Ts>(c, name), ...);
}

TEST(ComponentKind, EveryRegisteredTypeAnswersLikeADynamicCast) {
    app::registerGameTypes();
    int checked = 0;
    for (const TypeInfo* t : Registry::instance().all()) {
        if (!t->createComponent) continue;
        std::unique_ptr<Component> c = t->createComponent();
        ASSERT_TRUE(c) << t->name;
        expectAllSameAsCast<Canvas, RectLayout, Image, Label, UiGroup, RowLayout, GridLayout, ScrollList,
                            LayoutController, DragHandler, MeshVolume, PhysicsBody, MeshSlot, MeshDrawer,
                            Collider, Cuttable, AudioSource, Player, Foam, Bubble, Popup, DamagePopup>(*c, t->name);
        ++checked;
    }
    EXPECT_GT(checked, 50);  // the game's types were registered, not only a handful
    EXPECT_EQ(componentAs<Image>(nullptr), nullptr);
}

TEST(ComponentKind, BitsAreDistinct) {
    const uint32_t bits[] = {Canvas::kComponentKind,     RectLayout::kComponentKind, Image::kComponentKind,
                             Label::kComponentKind,      UiGroup::kComponentKind,    RowLayout::kComponentKind,
                             GridLayout::kComponentKind, ScrollList::kComponentKind, LayoutController::kComponentKind,
                             DragHandler::kComponentKind, MeshVolume::kComponentKind,
                             PhysicsBody::kComponentKind, MeshSlot::kComponentKind,  MeshDrawer::kComponentKind,
                             Collider::kComponentKind,    Cuttable::kComponentKind,   AudioSource::kComponentKind,
                             Player::kComponentKind,      Foam::kComponentKind,       Bubble::kComponentKind,
                             Popup::kComponentKind,       DamagePopup::kComponentKind};
    uint32_t seen = 0;
    for (uint32_t b : bits) {
        EXPECT_EQ(b & (b - 1), 0u) << "one bit each";
        EXPECT_EQ(seen & b, 0u) << "shared bit " << b;
        seen |= b;
    }
    // The engine keeps the bits below the game's first one, the game those from it up.
    for (uint32_t b : {Player::kComponentKind, Foam::kComponentKind, Bubble::kComponentKind, Popup::kComponentKind,
                       DamagePopup::kComponentKind})
        EXPECT_GE(b, uint32_t(kKindFirstGameBit)) << b;
    for (uint32_t b : {MeshSlot::kComponentKind, MeshDrawer::kComponentKind, Collider::kComponentKind,
                       Cuttable::kComponentKind, AudioSource::kComponentKind, PhysicsBody::kComponentKind})
        EXPECT_LT(b, uint32_t(kKindFirstGameBit)) << b;
}

} // namespace
