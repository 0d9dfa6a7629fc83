// The boot scene's screens fit phone shapes from 3:4 to 9:21 (portrait): in every state each
// picture and text of the visible screens lies on the screen, and the buttons keep a size a
// finger can hit.
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageScroller.h"
#include "screens_fixture.h"

namespace {

using Models::GameState;

struct Layout : screenstest::BootFixture {
    // Pages other than a scroller's current one wait off screen by design.
    static bool onAnotherPage(const engine::SceneObject& o) {
        for (const engine::Transform* t = &o.transform(); t && t->parent(); t = t->parent()) {
            const engine::Transform* content = t->parent();
            if (!content->parent()) continue;
            auto* pager = content->parent()->object().getComponent<engine::PageScroller>();
            if (pager && pager->content.get() == content->object().getComponent<engine::RectLayout>())
                return t->siblingIndex() != pager->currentPage();
        }
        return false;
    }
};

TEST_F(Layout, EveryVisibleElementIsOnScreenAtEveryShape) {
    toStartMenu();
    model()->Level = 3;  // the shop button and the world bar are shown too
    const std::vector<engine::Vec2> shapes = {{1080, 1920}, {1440, 1920}, {1536, 2048}, {1080, 2520}, {720, 1680}};
    const std::vector<GameState> states = {GameState::Loading, GameState::StartMenu, GameState::Game,
                                           GameState::LevelCompleted, GameState::LevelFailed, GameState::ItemUnlocked,
                                           GameState::Shop};
    for (engine::Vec2 size : shapes) {
        world->input().screenSize = size;
        for (GameState s : states) {
            enter(s);
            frames(1);
            ui.updateLayout(*world);
            int checked = 0;
            world->forEachComponent(false, [&](engine::Component* c) {
                bool visual = dynamic_cast<engine::Image*>(c) || dynamic_cast<engine::Label*>(c);
                if (!visual || !c->object().getComponent<engine::RectLayout>()) return true;
                if (onAnotherPage(c->object())) return true;
                engine::Rect r = c->object().getComponent<engine::RectLayout>()->screenRect();
                const float slack = 1.0f;
                EXPECT_TRUE(r.min.x >= -slack && r.min.y >= -slack && r.max.x <= size.x + slack &&
                            r.max.y <= size.y + slack)
                    << c->object().path() << " in state " << static_cast<int>(s) << " at " << size.x << "x"
                    << size.y << ": [" << r.min.x << "," << r.min.y << " .. " << r.max.x << "," << r.max.y << "]";
                ++checked;
                return true;
            });
            bool anyScreen = false;
            for (auto* v : world->findAll<Kernel::ZorazView>(true)) anyScreen = anyScreen || v->IsVisible();
            if (anyScreen) {
                EXPECT_GT(checked, 0) << static_cast<int>(s);
            }
            for (auto* b : world->findAll<engine::Button>()) {
                engine::Rect r = b->getComponent<engine::RectLayout>()->screenRect();
                // At least about 7 mm on a phone: 1/12 of the shorter screen side.
                EXPECT_GE(std::min(r.size().x, r.size().y), std::min(size.x, size.y) / 12) << b->object().path();
            }
        }
    }
}

} // namespace
