#pragma once
// The UI module's part in the frame:
//   pollInput: applies layout groups and scrollers, then hit-tests the primary pointer and
//     delivers onPointerDown / onPointerUp / onPointerClick to the components of the element
//     hit, and drags to the nearest DragHandler above it (see pointer.h);
//   render: applies layout and rebuilds the draw list for the renderer.
//
// Order: canvases by sortOrder (ties keep creation order), then each hierarchy depth first
// in sibling order; later is drawn on top and is hit first. A hit stops the search, so an
// element blocks everything under it. Only active objects with enabled components take
// part; canvas groups can fade subtrees and let presses through them.
//
// The pointer callbacks go to the components of the element hit. An element that only
// draws or places itself (nothing but layout rectangle, image, label, canvas group, layout
// group) passes them on to its nearest parent that has something else, so a press on a
// button's icon or label reaches the button.
//
// A click is a press and a release on the same element without a drag in between. The
// press's element always receives the release (onPointerUp), also when released elsewhere.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/core/system.h"
#include "platform/render/draw2d.h"

namespace engine {

class Canvas;

class UiSystem : public System {
public:
    // Movement (pixels) after which a held press becomes a drag.
    float dragThreshold = 12.0f;

    void pollInput(World& w) override;
    void render(World& w) override { rebuild(w); }

    // Applies every layout controller under the active canvases, parents first.
    void updateLayout(World& w);
    // Applies layout and fills the draw list.
    void rebuild(World& w);
    const DrawList2D& drawList() const { return drawList_; }

    // The topmost element under `screenPos` that takes pointer hits, or null.
    SceneObject* hitTest(World& w, Vec2 screenPos);
    // Active canvases in drawing order.
    static std::vector<Canvas*> canvasesInOrder(World& w);

    SceneObject* pressedObject() const { return pressed_.get(); }
    // The object that receives the callbacks for a hit on `hit` (see above).
    static SceneObject* receiverOf(SceneObject* hit);

private:
    void deliver(World& w, SceneObject& obj, void (Component::*hook)(const PointerEvent&), const char* name,
                 const PointerEvent& e);
    DrawList2D drawList_;
    Ref<SceneObject> pressed_;
    Ref<Component> dragTarget_;
    Vec2 pressPos_{0, 0};
    bool dragging_ = false;
};

} // namespace engine
