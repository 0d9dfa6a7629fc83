#include "gameplay/Bubbles.h"

#include <cmath>

#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

using engine::Vec3;

// ---- Bubble ----------------------------------------------------------------------------------

float Bubble::round2(float v) {
    // A float times 100 is exact in double (24 + 7 bits), so the tie test sees the float's own
    // decimal value; nearbyint rounds ties to even in the default rounding mode.
    double scaled = static_cast<double>(v) * 100.0;
    // 0.125 becomes 12.5, which rounds to the even 12 and gives 0.12.
    return static_cast<float>(std::nearbyint(scaled) / 100.0);
}

void Bubble::onStart() { Init(); }

// The bubble starts at size zero and shows only once SetScaleFactor inflates it. A further call
// takes the current position as the new startPos.
void Bubble::Init() {
    startScale = engine::Random::range(0.8f, 2.0f);
    transform().setLocalScale(Vec3(0));
    startPos = transform().localPosition();
}

void Bubble::SetScaleFactor(float scale, float dist, float isUp, float realDist) {
    float& m = currentScale_Mult;
    engine::Transform& tr = transform();
    // The inflation below only ever enlarges the bubble, so a lowered multiplier has to shrink it
    // here.
    if (m < _lastMult) tr.setLocalScale(Vec3(1) * (startScale * m));  // the cloud is deflating
    _lastMult = m;
    if (!(scale > 0)) return;
    // Only a changed scale (the ring moved) inflates the bubble.
    if (m < 1 && round2(scale) != round2(_lastScale)) m += scale / 100.0f;
    float a = scale * 0.5f;
    // With scale 1.5, startScale 1.2 and multiplier 0.5 the target is 0.75 x 0.6 = 0.45.
    float target = a * (startScale * m);
    if (tr.localScale().x < target) tr.setLocalScale(Vec3(1) * target);
    float y = startPos.y;
    // A bubble above the ring sinks by half its distance: 0.4 lowers it by 0.2. For those below,
    // onUpdate passes a dist of zero or less, so their height stays.
    if (dist > 0) y = startPos.y + dist * -0.5f * isUp;
    if (realDist < 0.7f) tr.setLocalPosition(Vec3(startPos.x * scale, y, startPos.z * scale / 1.5f));
    else tr.setLocalPosition(startPos);
    _lastScale = scale;
}

void Bubble::reflect(engine::TypeBuilder<Bubble>& t) {
    t.field("Renderer", &Bubble::Renderer);
    t.field("startPos", &Bubble::startPos).mark("HideInEditor");
    t.field("currentScale_Mult", &Bubble::currentScale_Mult);
    t.method("Init", &Bubble::Init);
    t.method("SetScaleFactor", &Bubble::SetScaleFactor);
    t.property("StartScale", &Bubble::StartScale);
}

// ---- Bubbles ---------------------------------------------------------------------------------

void Bubbles::onStart() {
    for (Bubble* b : getComponentsInChildren<Bubble>()) BubblesList.emplace_back(b);
}

void Bubbles::onUpdate() {
    float ry = Ring ? Ring->transform().localPosition().y : 0.0f;
    const float S = foamGnrSpeed;
    // True only if the ring rose: a rise of 0.02 adds 0.3. The next test does the same for a fall.
    if (toUp < toUp + (ry - lastY) * S) toUp += (ry - lastY) * S;
    if (toDown < toDown + S * (lastY - ry)) toDown += S * (lastY - ry);
    if (toUp > 1) toUp = 1;
    if (toDown > 1) toDown = 1;
    if (toUp < 0.2f) toUp = 0.2f;
    if (toDown < 0.2f) toDown = 0.2f;
    lastY = ry;
    for (auto& ref : BubblesList) {
        Bubble* b = ref.get();
        if (!b) continue;
        const Vec3 s = b->startPos;
        // Measured from startPos, not the current position, because SetScaleFactor moves the
        // bubble and the result would feed back.
        bool above = s.y > ry * 22.0f;
        offset = above ? maxOffset : -maxOffset;
        float isUp = above ? 1.0f : -1.0f;
        float k = above ? toUp : toDown;
        // Shrinks with distance: k 1, x 0.5 and a height gap of 0.6 give 1.0. At zero or below
        // SetScaleFactor inflates nothing.
        float scale = k * (2.1f - std::fabs(s.x) - std::fabs(s.y - 22.0f * (ry + offset)));
        float dist = above ? s.y - 22.0f * (ry + offset) : s.y - 22.0f * ry;
        float realDist = std::fabs(s.y - 22.0f * ry);
        b->SetScaleFactor(scale, dist, isUp, realDist);
    }
}

// The speed sets how long the drain lasts: about 1.3 seconds here and 6.7 for Finish.
void Bubbles::GateIn() { startRoutine(FoamOff_Delayer(0.75f)); }
void Bubbles::Finish() { startRoutine(FoamOff_Delayer(0.15f)); }

engine::Routine Bubbles::FoamOff_Delayer(float speed) {
    int countToOff = 10;
    float t = 0;
    do {
        float dt = world().time().frameTime;
        t += dt * speed;
        for (auto& ref : BubblesList) {
            Bubble* b = ref.get();
            if (!b) continue;
            float& m = b->currentScale_Mult;
            if (m > 0) m -= dt * speed;
            else if (m < 0) {
                // A multiplier that fell below zero is set back on the next frame and counted; the
                // cloud stops cleaning only after ten such counts.
                m = 0;
                --countToOff;
            }
            if (countToOff <= 0 && IsFoamsAlive && m <= 0.2f) IsFoamsAlive = false;
        }
        co_await engine::NextFrame{};
    } while (t < 1);
    co_await engine::WaitSeconds{1.0};
    // Only the flag returns; the multipliers grow again through SetScaleFactor.
    IsFoamsAlive = true;
}

void Bubbles::reflect(engine::TypeBuilder<Bubbles>& t) {
    t.field("BubblesList", &Bubbles::BubblesList);
    t.field("Ring", &Bubbles::Ring);
    t.field("IsFoamsAlive", &Bubbles::IsFoamsAlive);
    t.method("GateIn", &Bubbles::GateIn);
    t.method("Finish", &Bubbles::Finish);
    t.property("ToUp", &Bubbles::ToUp);
    t.property("ToDown", &Bubbles::ToDown);
}
