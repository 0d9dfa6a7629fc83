// The bot behind `autoplay on` / `sim --autoplay`: it starts each level, slides the ring up and
// down so the body sheds foam and the bubble cloud stays alive, wrings the body after the
// finish line and moves on to the next level after a win. It drives the game only through the
// pointer and the game controller, frame-counted, so two runs with the same seed match.
#include <memory>
#include <string>

#include "app/AutoplaySwitch.h"
#include "app/game_hooks.h"
#include "console/ConsoleCommand.h"
#include "flow/GameController.h"
#include "gameplay/Player.h"
#include "platform/core/system.h"
#include "platform/core/world.h"
#include "platform/reflect/registry.h"
#include "platform/render/renderer.h"
#include "platform/ui/UiSystem.h"

namespace app {
namespace {

using Models::GameState;

// Calls a parameterless public method on the first live component of the named type; false
// when there is none.
bool invokeOnFirst(engine::World& w, const std::string& type, const std::string& method) {
    bool done = false;
    w.forEachComponent(false, [&](engine::Component* c) {
        const engine::TypeInfo* t = engine::Registry::instance().typeOf(*c);
        if (!t || t->name != type) return true;
        const engine::MethodInfo* m = t->findMethod(method, 0);
        if (!m) return true;
        static_cast<void>(m->invoke(c, {}));  // no arguments: nothing to refuse
        done = true;
        return false;
    });
    return done;
}

bool viewVisible(const char* type) { return hooks().viewVisible && hooks().viewVisible(type); }

class Bot : public engine::System {
public:
    void pollInput(engine::World& w) override {
        auto* gc = w.findFirst<Controllers::GameController>();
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
                if (frames_ == 30 && !invokeOnFirst(w, "VictoryView", "onBtnNext_Clicked")) gc->NextLevel(false);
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
        Player* p = w.findFirst<Player>();
        if (!p) return;
        if (!p->IsGoing() && !p->IsFinishPhase()) {
            // The finish sequence: let go, so the wringing starts from a fresh anchor.
            if (holding_) release(w);
            return;
        }
        if (!holding_) {
            press(w, 0.5f, 0.5f);
            phase_ = 0;
            return;
        }
        ++phase_;
        // A triangle wave over 72 frames: up to the top limit, down to the bottom one, so the
        // ring keeps moving (foam drops, bubbles inflate). Wringing swings less far.
        const int period = 72;
        int k = phase_ % period;
        float tri = k < period / 2 ? static_cast<float>(k) / (period / 2) : static_cast<float>(period - k) / (period / 2);
        float amp = p->IsFinishPhase() ? 0.05f : 0.2f;
        move(w, 0.5f, 0.5f + amp * (tri * 2.0f - 1.0f));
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

    GameState state_ = GameState::Unknown;
    int frames_ = 0;
    int phase_ = 0;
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
}

} // namespace app
