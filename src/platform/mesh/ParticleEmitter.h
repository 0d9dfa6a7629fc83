#pragma once
// A CPU particle emitter: particles are born at the emitter's world position with a random
// direction in a cone around its up axis, fly with gravity, and die after their lifetime.
// A renderer draws `particles()` (world space). Each emitter draws from its own random
// generator (seeded by `seed`), so effects never shift the game's shared random sequence.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/reflect/registry.h"

namespace engine {

struct Particle {
    Vec3 position{0};
    Vec3 velocity{0};
    Color color;
    float size = 1;
    float age = 0;
    float lifetime = 1;
};

class ParticleEmitter : public Component {
    ENGINE_REFLECT(ParticleEmitter)
public:
    float rateOverTime = 10;     // particles per second while playing
    int burstCount = 0;          // emitted at once on each Play()
    float duration = 5;          // seconds of emission per cycle
    bool looping = true;
    bool playOnAwake = true;
    float startLifetime = 1;
    float startSpeed = 1;
    float startSize = 0.1f;
    Color startColor = Color::white();
    // When not empty, each particle takes one of these colours at random instead of
    // startColor (confetti, sparks of mixed colours).
    std::vector<Color> startColors;
    // Each particle's size is startSize times a random factor from 1 - sizeVariation to 1.
    float sizeVariation = 0;
    // Each particle's speed is startSpeed times a random factor from 1 - speedVariation to 1.
    float speedVariation = 0;
    // Air resistance: the fraction of its velocity a particle loses per second (0: none), so
    // light pieces such as confetti slow down and float.
    float drag = 0;
    float gravityModifier = 0;   // × 9.81 downwards
    float coneAngle = 25;        // degrees around the up axis
    int maxParticles = 1000;
    int seed = 1;

    void Play();
    // Stops emitting; live particles finish their lives.
    void Stop();
    // Stops and removes every particle.
    void Clear();
    // Emits n particles now (up to maxParticles), playing or not.
    void Emit(int n);
    bool isPlaying() const { return playing_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }

    // Advances by dt seconds (called every frame with the frame time).
    void simulate(float dt);

    void onEnable() override;
    void onUpdate() override;

private:
    std::vector<Particle> particles_;
    RandomGenerator rng_;
    bool seeded_ = false;
    bool playing_ = false;
    float elapsed_ = 0;
    float carry_ = 0;  // fractional particles owed by the rate
};

} // namespace engine
