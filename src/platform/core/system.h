#pragma once
// Engine modules that take part in the frame (physics, tweens, renderer, input dispatch)
// implement the slots they need; World::step calls them in the documented order.
namespace engine {

class World;

class System {
public:
    virtual ~System() = default;
    // Slot 1: read input and dispatch pointer callbacks.
    virtual void pollInput(World&) {}
    // Slot 2: one fixed physics step, with trigger callbacks.
    virtual void fixedStep(World&, float /*dt*/) {}
    // Slot 7: tweens.
    virtual void tweenStep(World&, float /*dt*/) {}
    // Slot 9: render.
    virtual void render(World&) {}
    // Slot 11, before the deferred destroys run.
    virtual void endOfFrame(World&) {}
};

} // namespace engine
