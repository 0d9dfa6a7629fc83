#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/frame_profile.h"
#include "platform/core/portable_math.h"
#include "platform/core/world.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/RowLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollList.h"
#include "platform/ui/WorldLabel.h"
#include "platform/ui/pointer.h"
#include "platform/render/Camera.h"
#include "platform/render/renderer.h"

namespace engine {

namespace {

// The screen area that a clipping list above an element lets through (`on` false: all of it).
struct Clip {
    bool on = false;
    Rect area;
    bool contains(Vec2 p) const { return !on || area.contains(p); }
};

// Axis-aligned bounds of an element's rectangle on the screen.
Rect screenBounds(const UiFrame& f) {
    Vec2 c[4] = {f.map(f.rect.min), f.map({f.rect.max.x, f.rect.min.y}), f.map(f.rect.max), f.map({f.rect.min.x, f.rect.max.y})};
    Rect r{c[0], c[0]};
    for (Vec2 p : c) {
        r.min = glm::min(r.min, p);
        r.max = glm::max(r.max, p);
    }
    return r;
}

Clip narrowed(Clip clip, SceneObject& obj) {
    ScrollList* list = obj.getComponent<ScrollList>();
    if (!list || !list->enabled() || !list->clipChildren) return clip;
    Rect own = screenBounds(uiFrameOf(obj));
    if (!clip.on) return Clip{true, own};
    clip.area.min = glm::max(clip.area.min, own.min);
    clip.area.max = glm::max(clip.area.min, glm::min(clip.area.max, own.max));
    return clip;
}

// Depth-first in sibling order over the active objects of one canvas, not entering nested
// canvases (they are visited as canvases of their own). The visitor also gets the clipping
// that applies to the object.
template <typename F>
void walk(SceneObject& obj, const Canvas& root, Clip clip, F&& f) {
    if (!obj.activeInTree() || obj.isDestroyed()) return;
    if (Canvas* c = obj.getComponent<Canvas>(); c && c != &root) return;
    f(obj, clip);
    Clip inner = narrowed(clip, obj);
    // Copy: a visitor may change the hierarchy.
    std::vector<Transform*> kids = obj.transform().children();
    for (Transform* ch : kids) walk(ch->object(), root, inner, f);
}

// Cuts the quads from `first` on to the clip area. Quads with axis-aligned edges (all but
// rotated ones) are cut exactly, their texture coordinates with them; a rotated quad is kept
// whole unless it lies entirely outside.
void clipQuads(DrawList2D& list, size_t first, const Rect& area) {
    auto& qs = list.quads;
    size_t out = first;
    for (size_t i = first; i < qs.size(); ++i) {
        Quad2D q = qs[i];
        Rect b{q.pos[0], q.pos[0]};
        for (Vec2 p : q.pos) {
            b.min = glm::min(b.min, p);
            b.max = glm::max(b.max, p);
        }
        if (b.max.x <= area.min.x || b.min.x >= area.max.x || b.max.y <= area.min.y || b.min.y >= area.max.y) continue;
        bool aligned = q.pos[0].y == q.pos[1].y && q.pos[2].y == q.pos[3].y && q.pos[0].x == q.pos[3].x &&
                       q.pos[1].x == q.pos[2].x;
        if (aligned && q.pos[1].x != q.pos[0].x && q.pos[3].y != q.pos[0].y) {
            // Fractions along the bottom edge (s) and the left edge (t) that stay inside.
            auto range = [](float from, float to, float lo, float hi, float& a, float& z) {
                float t0 = (lo - from) / (to - from), t1 = (hi - from) / (to - from);
                if (t0 > t1) std::swap(t0, t1);
                a = std::max(0.0f, t0);
                z = std::min(1.0f, t1);
            };
            float s0, s1, t0, t1;
            range(q.pos[0].x, q.pos[1].x, area.min.x, area.max.x, s0, s1);
            range(q.pos[0].y, q.pos[3].y, area.min.y, area.max.y, t0, t1);
            const Quad2D src = q;
            auto at = [](const Vec2 (&v)[4], float s, float t) { return v[0] + (v[1] - v[0]) * s + (v[3] - v[0]) * t; };
            const float ss[4] = {s0, s1, s1, s0}, ts[4] = {t0, t0, t1, t1};
            for (int k = 0; k < 4; ++k) {
                q.pos[k] = at(src.pos, ss[k], ts[k]);
                q.uv[k] = at(src.uv, ss[k], ts[k]);
            }
        }
        qs[out++] = q;
    }
    qs.resize(out);
}

bool takesHits(const SceneObject& obj) {
    for (auto& c : obj.components()) {
        if (c->isDestroyed() || !c->enabled()) continue;
        if (Image* i = componentAs<Image>(c.get()); i && i->raycastTarget) return true;
        if (Label* l = componentAs<Label>(c.get()); l && l->raycastTarget) return true;
    }
    return false;
}

// Only draws or places itself: a press on it is meant for what it belongs to.
bool purelyVisual(const SceneObject& obj) {
    for (auto& c : obj.components()) {
        Component* p = c.get();
        if (p->isDestroyed()) continue;
        if (p->kinds() & (kKindRectLayout | kKindImage | kKindLabel | kKindUiGroup | kKindRowLayout | kKindGridLayout))
            continue;
        return false;
    }
    return true;
}

// Scene labels (popups, damage numbers) go under the canvases: each is projected through the
// main camera and drawn facing it, `size` world units tall at its distance (capped, below).
// Labels behind the camera are skipped.
void appendWorldLabels(World& w, DrawList2D& out) {
    const Camera* cam = mainCamera(w);
    Vec2 screen = w.input().screenSize;
    if (!cam || screen.x <= 0 || screen.y <= 0) return;
    const Mat4 viewProj = cam->projectionMatrix(screen.x / screen.y) * cam->viewMatrix();
    const float tanHalf = pm::tan(cam->fieldOfView * 0.5f * kDeg2Rad);
    const Vec3 eye = cam->transform().position();
    const Vec3 fwd = cam->transform().forward();
    // The world's list, in findAll's order: no scan of every component each frame.
    for (WorldLabel* l : w.componentsOf<WorldLabel>()) {
        if (!World::inFrame(*l) || !l->isLive() || l->text.empty() || l->color.a <= 0) continue;
        Vec3 p = l->transform().position();
        float depth = glm::dot(p - eye, fwd);
        if (depth <= 1e-3f || tanHalf <= 0) continue;
        Vec4 clip = viewProj * Vec4(p, 1);
        if (clip.w <= 0) continue;
        Vec2 centre((clip.x / clip.w * 0.5f + 0.5f) * screen.x, (clip.y / clip.w * 0.5f + 0.5f) * screen.y);
        // Pixels per world unit at the label's depth; the text's line height is `size` units,
        // but never more than a sixteenth of the screen height, so a label passing close to the camera
        // does not cover the view.
        float pixelsPerUnit = screen.y / (2 * depth * tanHalf);
        float ppu = std::min(pixelsPerUnit * l->size, screen.y / 16.0f) / 36.0f;
        TextStyle base{l->color, 36.0f, false};
        std::vector<TextRun> runs = l->richText ? parseRichText(l->text, base) : std::vector<TextRun>{TextRun{l->text, base}};
        Rect rect{centre, centre};
        TextLayoutResult r = layoutText(runs, rect, ppu, Alignment::MiddleCenter, false, 1.0f);
        for (Quad2D& q : r.quads) out.quads.push_back(q);
    }
}

} // namespace

SceneObject* UiSystem::receiverOf(SceneObject* hit) {
    if (!hit) return nullptr;
    for (SceneObject* o = hit; o; o = o->transform().parent() ? &o->transform().parent()->object() : nullptr) {
        if (!purelyVisual(*o)) return o;
        if (o->getComponent<Canvas>()) break;
    }
    return hit;
}

std::vector<Canvas*> UiSystem::canvasesInOrder(World& w) {
    std::vector<Canvas*> cs;
    for (Canvas* c : w.componentsOf<Canvas>())
        if (World::inFrame(*c) && c->isLive()) cs.push_back(c);
    std::stable_sort(cs.begin(), cs.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    return cs;
}

void UiSystem::updateLayout(World& w) {
    for (Canvas* c : canvasesInOrder(w)) {
        walk(c->object(), *c, Clip{}, [](SceneObject& o, const Clip&) {
            // By index up to the count at the start (a layout may add components, which wait
            // for the next pass); no list made per object.
            const auto& comps = o.components();
            const size_t n = comps.size();
            for (size_t i = 0; i < n; ++i) {
                Component* comp = comps[i].get();
                if (comp->isDestroyed() || !comp->enabled()) continue;
                if (auto* lc = componentAs<LayoutController>(comp)) lc->applyLayout();
            }
        });
    }
}

void UiSystem::rebuild(World& w) {
    ProfileScope profile(FrameProfile::Ui);
    updateLayout(w);
    drawList_.clear();
    appendWorldLabels(w, drawList_);
    for (Canvas* c : canvasesInOrder(w)) {
        walk(c->object(), *c, Clip{}, [this](SceneObject& o, const Clip& clip) {
            // Images under labels, each in component order; no lists made per object per frame.
            bool draws = false;
            for (auto& comp : o.components())
                if (!comp->isDestroyed() && (comp->kinds() & (kKindImage | kKindLabel))) {
                    draws = true;
                    break;
                }
            if (!draws) return;
            float alpha = UiGroup::stateOf(o).alpha;
            if (alpha <= 0) return;
            UiFrame frame = uiFrameOf(o);
            size_t first = drawList_.quads.size();
            for (auto& comp : o.components())
                if (auto* i = componentAs<Image>(comp.get()); i && !i->isDestroyed() && i->enabled())
                    i->buildQuads(drawList_, frame, alpha);
            for (auto& comp : o.components())
                if (auto* l = componentAs<Label>(comp.get()); l && !l->isDestroyed() && l->enabled())
                    l->buildQuads(drawList_, frame, alpha);
            if (clip.on) clipQuads(drawList_, first, clip.area);
        });
    }
}

SceneObject* UiSystem::hitTest(World& w, Vec2 p) {
    std::vector<SceneObject*> targets;  // drawing order
    for (Canvas* c : canvasesInOrder(w))
        walk(c->object(), *c, Clip{}, [&](SceneObject& o, const Clip& clip) {
            // Clipped away under the point: as if it were not there.
            if (clip.contains(p) && takesHits(o) && UiGroup::stateOf(o).blocksRaycasts) targets.push_back(&o);
        });
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        SceneObject& o = **it;
        if (uiFrameOf(o).containsScreenPoint(p)) return &o;
    }
    return nullptr;
}

void UiSystem::deliver(World& w, SceneObject& obj, void (Component::*hook)(const PointerEvent&), const char* name,
                       const PointerEvent& e) {
    // Snapshot: a handler may add or destroy components, or deactivate the object.
    std::vector<Ref<Component>> comps;
    for (auto& c : obj.components()) comps.emplace_back(c.get());
    for (auto& r : comps) {
        Component* c = r.get();
        if (!c || !c->isLive()) continue;
        w.safeCall(*c, name, [&] { (c->*hook)(e); });
    }
}

void UiSystem::pollInput(World& w) {
    ProfileScope profile(FrameProfile::Ui);
    const InputState& in = w.input();
    bool anything = in.pointerPressed || in.pointerReleased || pressed_.stored() || dragTarget_.stored();
    if (!anything) return;
    updateLayout(w);
    PointerEvent e{in.pointerPosition, 0};

    if (in.pointerPressed) {
        pressed_.reset();
        dragTarget_.reset();
        dragging_ = false;
        pressPos_ = e.position;
        if (SceneObject* hit = receiverOf(hitTest(w, e.position))) {
            pressed_.reset(hit);
            // The nearest drag handler at or above the element pressed.
            for (Transform* t = &hit->transform(); t && !dragTarget_.stored(); t = t->parent())
                for (auto& c : t->object().components())
                    if (c->isLive() && (c->kinds() & kKindDragHandler)) {
                        dragTarget_.reset(c.get());
                        break;
                    }
            deliver(w, *hit, &Component::onPointerDown, "onPointerDown", e);
        }
    }

    if (in.pointerHeld || in.pointerReleased) {
        Component* dt = dragTarget_.get();
        if (dt && !dt->isLive()) dt = nullptr;
        if (dt) {
            auto* h = componentAs<DragHandler>(dt);
            if (!dragging_ && glm::length(e.position - pressPos_) > dragThreshold) {
                dragging_ = true;
                // The drag starts where the press did, so no movement is lost to the threshold.
                PointerEvent start{pressPos_, 0};
                w.safeCall(*dt, "onBeginDrag", [&] { h->onBeginDrag(start); });
            }
            if (dragging_ && dragTarget_.get()) w.safeCall(*dt, "onDrag", [&] { h->onDrag(e); });
        } else if (dragging_) {
            dragging_ = false;  // the handler went away mid-drag
        }
    }

    if (in.pointerReleased) {
        if (Component* dt = dragTarget_.get(); dt && dragging_ && dt->isLive()) {
            auto* h = componentAs<DragHandler>(dt);
            w.safeCall(*dt, "onEndDrag", [&] { h->onEndDrag(e); });
        }
        bool wasDrag = dragging_;
        SceneObject* pressed = pressed_.get();
        if (pressed && pressed->activeInTree()) {
            deliver(w, *pressed, &Component::onPointerUp, "onPointerUp", e);
            if (!wasDrag && pressed_.get() && pressed->activeInTree() && receiverOf(hitTest(w, e.position)) == pressed)
                deliver(w, *pressed, &Component::onPointerClick, "onPointerClick", e);
        }
        pressed_.reset();
        dragTarget_.reset();
        dragging_ = false;
    }
}

} // namespace engine
