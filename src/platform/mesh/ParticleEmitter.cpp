/*
 * Simulates particles on the CPU. Each frame onUpdate passes the frame time to simulate, which
 * moves and ages the live particles, drops the expired ones and then, while playing, emits what
 * the rate and bursts owe. All births go through Emit, which enforces the particle limit and draws
 * from one generator, so the order of the draws fixes the effect.
 */
#include "platform/mesh/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/core/portable_math.h"

namespace engine {

void ParticleEmitter::reflect(TypeBuilder<ParticleEmitter>& t) {
    // Counts a frame can simulate; beyond them the particle count cannot be held anyway.
    t.field("rateOverTime", &ParticleEmitter::rateOverTime).mark("Range", 0.0, 100000.0);
    t.field("burstCount", &ParticleEmitter::burstCount).mark("Range", 0, 100000);
    t.field("duration", &ParticleEmitter::duration);
    t.field("looping", &ParticleEmitter::looping);
    t.field("playOnAwake", &ParticleEmitter::playOnAwake);
    t.field("startLifetime", &ParticleEmitter::startLifetime);
    t.field("startSpeed", &ParticleEmitter::startSpeed);
    t.field("startSize", &ParticleEmitter::startSize);
    t.field("startColor", &ParticleEmitter::startColor);
    t.field("startColors", &ParticleEmitter::startColors);
    t.field("sizeVariation", &ParticleEmitter::sizeVariation);
    t.field("speedVariation", &ParticleEmitter::speedVariation);
    t.field("drag", &ParticleEmitter::drag);
    t.field("gravityModifier", &ParticleEmitter::gravityModifier);
    t.field("coneAngle", &ParticleEmitter::coneAngle);
    t.field("maxParticles", &ParticleEmitter::maxParticles).mark("Range", 0, 100000);
    t.field("seed", &ParticleEmitter::seed);
    t.method("Play", &ParticleEmitter::Play);
    t.method("Stop", &ParticleEmitter::Stop);
    t.method("Clear", &ParticleEmitter::Clear);
    t.method("Emit", &ParticleEmitter::Emit);
    t.property("isPlaying", &ParticleEmitter::isPlaying);
    t.property("particleCount", &ParticleEmitter::particleCount);
}

void ParticleEmitter::Play() {
    playing_ = true;
    elapsed_ = 0;
    carry_ = 0;
    if (burstCount > 0) Emit(burstCount);
}

void ParticleEmitter::Stop() { playing_ = false; }

// Leaves the random generator where it is, so the next Play continues its sequence instead of
// repeating it.
void ParticleEmitter::Clear() {
    playing_ = false;
    particles_.clear();
}

void ParticleEmitter::Emit(int n) {
    // The seed is read once, at the first call; changing it afterwards has no effect.
    if (!seeded_) {
        rng_.seed(static_cast<uint32_t>(seed));
        seeded_ = true;
    }
    // With a limit of 100 and 90 alive, a request for 25 gives 10. If the limit was lowered below
    // the live count, room is negative and nothing is emitted.
    int room = std::max(maxParticles, 0) - static_cast<int>(particles_.size());
    n = std::min(n, room);
    if (n <= 0) return;
    const Transform& t = transform();
    Vec3 origin = t.position();
    Quat rot = t.rotation();
    float cone = std::clamp(coneAngle, 0.0f, 180.0f) * kDeg2Rad;
    float cosMax = pm::cos(cone);
    for (int i = 0; i < n; ++i) {
        // Uniform over the spherical cap around +y.
        float cz = 1 - rng_.value() * (1 - cosMax);
        float phi = rng_.value() * 6.2831853f;
        // Rounding could take 1 - cz * cz just below zero, and the root would not be a number.
        float sz = std::sqrt(std::max(0.0f, 1 - cz * cz));
        Vec3 dir = rot * Vec3(sz * pm::cos(phi), cz, sz * pm::sin(phi));
        Particle p;
        p.position = origin;
        p.velocity = dir * (speedVariation > 0 ? startSpeed * (1 - std::min(speedVariation, 1.0f) * rng_.value()) : startSpeed);
        p.color = startColors.empty() ? startColor : startColors[rng_.range(0, static_cast<int>(startColors.size()))];
        // Extra draws only when asked for, so plain emitters keep their sequence.
        p.size = sizeVariation > 0 ? startSize * (1 - std::min(sizeVariation, 1.0f) * rng_.value()) : startSize;
        p.lifetime = std::max(startLifetime, 1e-4f);
        particles_.push_back(p);
    }
}

void ParticleEmitter::simulate(float dt) {
    if (dt <= 0) return;
    Vec3 g(0, -9.81f * gravityModifier, 0);
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity += g * dt;
        // Clamped so that a long step stops the particle instead of reversing it: drag 3 over 0.5
        // s would give a factor of -0.5.
        if (drag > 0) p.velocity *= std::max(0.0f, 1 - drag * dt);
        p.position += p.velocity * dt;
    }
    // Runs before emission, so the expired free their room under the limit and newborns first move
    // on the next step.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    if (!playing_) return;
    elapsed_ += dt;
    carry_ += std::max(rateOverTime, 0.0f) * dt;
    // Only whole particles are emitted and the fraction waits: at rate 10 and steps of 0.25 s, 2.5
    // gives 2 and leaves 0.5, then 3.0 gives 3.
    int due = static_cast<int>(carry_);
    carry_ -= static_cast<float>(due);
    Emit(due);
    if (elapsed_ >= duration) {
        if (looping) {
            // Keeps the overshoot so cycles do not drift: 5.25 with duration 5 becomes 0.25. A
            // step spanning several cycles still gives one burst.
            elapsed_ = std::fmod(elapsed_, std::max(duration, 1e-3f));
            if (burstCount > 0) Emit(burstCount);
        } else {
            playing_ = false;
        }
    }
}

void ParticleEmitter::onEnable() {
    if (playOnAwake && !playing_) Play();
}

void ParticleEmitter::onUpdate() { simulate(world().time().frameTime); }

} // namespace engine
