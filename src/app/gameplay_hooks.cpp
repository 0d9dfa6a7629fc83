// The bot behind `autoplay on` / `sim --autoplay`: it starts each level, keeps the ring moving so
// the body sheds foam and the bubble cloud stays inflated, aims the ring at the dirt ahead, wrings
// the body after the finish line and moves on to the next level after a win. It drives the game only through the
// pointer and the game controller, frame-counted, so two runs with the same seed match.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AutoplaySwitch.h"
#include "app/game_hooks.h"
#include "console/ConsoleCommand.h"
#include "flow/GameController.h"
#include "gameplay/Bubbles.h"
#include "gameplay/Dirt_Part.h"
#include "gameplay/Player.h"
#include "platform/core/system.h"
#include "platform/core/world.h"
#include "platform/mesh/SpherifyDeformer.h"
#include "platform/reflect/registry.h"
#include "platform/render/renderer.h"
#include "platform/ui/UiSystem.h"
#include "screens/VictoryView.h"
#include "screens/ZorazProgressBar.h"

namespace app {
namespace {

using Models::GameState;

bool viewVisible(const char* type) { return hooks().viewVisible && hooks().viewVisible(type); }

// The first live component of type T, kept in `ref` while it lives and stays active: the bot
// looks every frame, and a search through every component each frame was most of the cost of a
// headless run.
template <class T>
T* cachedFirst(engine::World& w, engine::Ref<T>& ref) {
    if (!ref || ref->object().isDestroyed() || !ref->object().activeInTree()) ref.reset(w.findFirst<T>());
    return ref.get();
}

class Bot : public engine::System {
public:
    void pollInput(engine::World& w) override {
        auto* gc = cachedFirst(w, controller_);
        Models::GameModel* model = gc ? gc->GameModel() : nullptr;
        if (!model) return;
        if (model->State != state_) {
            state_ = model->State;
            frames_ = 0;
        } else {
            ++frames_;
        }
        switch (state_) {
            case GameState::StartMenu:
                if (holding_) release(w);
                // The start area first, the controller when no start screen is there to press.
                if (frames_ == 20 && viewVisible("StartView")) tap(w, 0.5f, 0.45f);
                if (frames_ == 21) release(w);
                if (frames_ == 40) gc->BeginGame();
                break;
            case GameState::Game: playRun(w); break;
            case GameState::LevelCompleted:
                if (holding_) release(w);
                if (frames_ == 30) {
                    // The victory screen's Next button, pressed as a player would; read from the
                    // world's kept list, since a search of every component would land in the
                    // frame that already unloads the level.
                    if (auto* victory = w.findFirst<Views::GameEnd::VictoryView>()) victory->onBtnNext_Clicked();
                    else gc->NextLevel(false);
                }
                break;
            case GameState::Loading: break;
            default:
                // A screen the bot does not know (an unlocked item, ...): move on to the next level.
                if (holding_) release(w);
                if (frames_ == 60) gc->NextLevel(false);
                break;
        }
    }

    void stop(engine::World& w) {
        if (holding_) release(w);
        state_ = GameState::Unknown;
    }

private:
    void playRun(engine::World& w) {
        Player* p = cachedFirst(w, player_);
        if (!p) return;
        if (!p->IsGoing() && !p->IsFinishPhase()) {
            // The finish sequence: let go, so the wringing starts from a fresh anchor.
            if (holding_) release(w);
            return;
        }
        if (!holding_) {
            press(w, 0.5f, 0.5f);
            pointerY_ = 0.5f;
            phase_ = 0;
            return;
        }
        ++phase_;
        if (p->IsFinishPhase()) {
            // Wringing: a short triangle swing keeps the body twisting and spraying foam.
            move(w, 0.5f, 0.5f + 0.05f * triangle(phase_, 72));
            return;
        }
        // A good player keeps the ring moving (the bubbles inflate only while it moves) and
        // aims it at the height of the next dirt ahead; with nothing ahead it sweeps the whole
        // range so every bubble of the cloud fills up.
        const float height = std::fabs(p->Height);
        float target = height * triangle(phase_, 48);
        if (auto aim = aimAt(*p)) target = std::clamp(*aim + 0.25f * height * triangle(phase_, 8), -height, height);
        // The offset follows the finger at SlideSensitivity per unit of normalised height
        // (2 per screen): move the finger by what the offset still lacks.
        if (p->SlideSensitivity != 0) pointerY_ += (target - p->SlideOffset()) / p->SlideSensitivity / 2.0f;
        pointerY_ = std::clamp(pointerY_, 0.0f, 1.0f);
        move(w, 0.5f, pointerY_);
    }

    // Triangle wave from -1 to 1 and back over `period` frames.
    static float triangle(int phase, int period) {
        int k = phase % period;
        float half = static_cast<float>(period) / 2.0f;
        float up = k < period / 2 ? static_cast<float>(k) / half : static_cast<float>(period - k) / half;
        return up * 2.0f - 1.0f;
    }

    // The ring offset that puts the ring at the height of the nearest dirt piece still to be
    // cleaned in the next few units ahead, or nothing when there is none. The level's dirt is
    // listed once per player (a level places it all; none comes later).
    std::optional<float> aimAt(Player& p) {
        if (!p.Ring || !p.Ring->transform().parent()) return std::nullopt;
        if (dirtFor_.get() != &p) {
            dirtFor_.reset(&p);
            dirt_.clear();
            for (Dirt_Part* d : p.world().findAll<Dirt_Part>()) dirt_.emplace_back(d);
        }
        const engine::Transform& root = *p.Ring->transform().parent();
        const float z = p.transform().position().z;
        const Dirt_Part* best = nullptr;
        float bestZ = 0;
        for (const engine::Ref<Dirt_Part>& ref : dirt_) {
            const Dirt_Part* d = ref.get();
            if (!d || d->object().isDestroyed() || !d->object().activeInTree() || d->IsCleaning()) continue;
            float dz = d->transform().position().z - z;
            if (dz < -0.2f || dz > 4.0f) continue;
            if (!best || dz < bestZ) best = d, bestZ = dz;
        }
        if (!best) return std::nullopt;
        // The ring's offset is along its parent's local y.
        engine::Vec3 local = engine::Vec3(root.worldToLocal() * engine::Vec4(best->transform().position(), 1));
        return local.y;
    }

    static engine::Vec2 px(engine::World& w, float fx, float fy) {
        const engine::Vec2 s = w.input().screenSize;
        return {fx * s.x, fy * s.y};
    }
    void press(engine::World& w, float fx, float fy) {
        engine::InputState& in = w.input();
        in.pointerPressed = in.pointerHeld = true;
        in.buttonDown[0] = in.buttonHeld[0] = true;
        in.pointerPosition = px(w, fx, fy);
        holding_ = true;
    }
    void tap(engine::World& w, float fx, float fy) { press(w, fx, fy); }
    void move(engine::World& w, float fx, float fy) {
        engine::InputState& in = w.input();
        in.pointerHeld = in.buttonHeld[0] = true;
        in.pointerPosition = px(w, fx, fy);
    }
    void release(engine::World& w) {
        engine::InputState& in = w.input();
        in.pointerReleased = true;
        in.pointerHeld = in.buttonHeld[0] = false;
        in.buttonUp[0] = true;
        holding_ = false;
    }

    engine::Ref<Controllers::GameController> controller_;
    engine::Ref<Player> player_;
    engine::Ref<Player> dirtFor_;  // the player whose level `dirt_` lists
    std::vector<engine::Ref<Dirt_Part>> dirt_;
    GameState state_ = GameState::Unknown;
    int frames_ = 0;
    int phase_ = 0;
    float pointerY_ = 0.5f;  // the finger's height, fraction of the screen
    bool holding_ = false;
};

std::unique_ptr<Bot> g_bot;
engine::World* g_botWorld = nullptr;

void setAutoplay(bool on) {
    engine::World* w = engine::World::current();
    if (!w) return;
    if (g_bot && g_botWorld == w) {
        w->removeSystem(g_bot.get());
        g_bot->stop(*w);
    }
    g_botWorld = nullptr;
    if (!on) return;
    if (!g_bot) g_bot = std::make_unique<Bot>();
    // The bot's input must be in place before the UI reads the pointer and before anything is
    // drawn, so it goes in front of those two systems (their own order is kept).
    auto* ui = w->system<engine::UiSystem>();
    auto* renderer = w->system<engine::Renderer>();
    if (ui) w->removeSystem(ui);
    if (renderer) w->removeSystem(renderer);
    w->addSystem(g_bot.get());
    if (ui) w->addSystem(ui);
    if (renderer) w->addSystem(renderer);
    g_botWorld = w;
}

} // namespace

int32_t AutoplaySwitch::GetBot() const { return g_bot && g_botWorld == &world() ? 1 : 0; }

void AutoplaySwitch::SetBot(int32_t on) {
    if (engine::World::current() == &world()) setAutoplay(on != 0);
}

std::shared_ptr<Kernel::Console::ISelectorList> AutoplaySwitch::BotChoices() const {
    return Kernel::Console::OffOnChoices();
}

void AutoplaySwitch::reflect(engine::TypeBuilder<AutoplaySwitch>& t) {
    t.method("BotChoices", &AutoplaySwitch::BotChoices);
    t.property("Bot", &AutoplaySwitch::GetBot, &AutoplaySwitch::SetBot)
        .mark(Kernel::Console::ConsoleCommand("Bot", "BotChoices"));
}

void installGameplayHooks() {
    engine::Registry::instance().add<AutoplaySwitch>();
    hooks().setAutoplay = setAutoplay;
    // A new run starts without the previous run's bot.
    hooks().onApplicationStart.push_back([] {
        g_bot.reset();
        g_botWorld = nullptr;
    });
    // The lists of what a level's components look up when they start (the progress bar and the
    // player for the level's controller, the bubbles for its dirt, the spherify deformers for the
    // player's mesh): asked for while the world holds the boot scene only, they are kept by the
    // world from then on as objects come and go. Asked for first by the first level's
    // components, each would be a scan of the whole level inside its first frame.
    hooks().onBooted.push_back([] {
        engine::World* w = engine::World::current();
        if (!w) return;
        w->componentsOf<ZorazProgressBar>();
        w->componentsOf<Player>();
        w->componentsOf<Bubbles>();
        w->componentsOf<engine::SpherifyDeformer>();
    });
}

} // namespace app
