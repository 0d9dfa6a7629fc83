/*
 * Computes child positions for the row and grid layout groups. Each gathers its active children,
 * measures its own box, works out the block the children fill, shifts that block by the alignment
 * and passes every child to placeChild. Nothing is kept between calls, so a repeated pass starts
 * again from the current sizes.
 */
#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/RowLayout.h"

namespace engine {

void Padding::reflect(TypeBuilder<Padding>& t) {
    t.field("left", &Padding::left);
    t.field("right", &Padding::right);
    t.field("top", &Padding::top);
    t.field("bottom", &Padding::bottom);
}

// With both anchors on one point, sizeOffset is the whole size. The corner is then converted to
// the pivot position, with y pointing up: x 10, yDown 20, size 100 by 40 and a centred pivot give
// (60, -40).
void placeChild(RectLayout& child, float x, float yDown, Vec2 size) {
    child.anchorMin = {0, 1};
    child.anchorMax = {0, 1};
    child.sizeOffset = size;
    child.anchoredPosition = {x + child.pivot.x * size.x, -(yDown + (1 - child.pivot.y) * size.y)};
}

namespace {

std::vector<RectLayout*> layoutChildren(const SceneObject& obj) {
    std::vector<RectLayout*> out;
    for (Transform* ch : obj.transform().children()) {
        SceneObject& o = ch->object();
        if (!o.ownActive() || o.isDestroyed()) continue;
        if (RectLayout* r = o.getComponent<RectLayout>()) out.push_back(r);
    }
    return out;
}

// Offset of a block of `used` length inside `avail` for alignment column/row 0, 1, 2.
float alignOffset(int which, float avail, float used) {
    // Goes negative when the children need more than there is, so a centred block sticks out
    // equally on both sides: avail 100 and used 140 give -20.
    if (which == 1) return (avail - used) * 0.5f;
    if (which == 2) return avail - used;
    return 0;
}

// Without a layout rectangle of its own, the object uses the frame it inherits, converted from
// pixels to canvas units.
Vec2 ownSize(const Component& c) {
    if (auto* r = c.getComponent<RectLayout>()) return r->size();
    UiFrame f = uiFrameOf(c.object());
    return f.rect.size() / f.scale;
}

} // namespace

void RowLayout::reflect(TypeBuilder<RowLayout>& t) {
    t.field("padding", &RowLayout::padding);
    t.field("spacing", &RowLayout::spacing);
    t.field("childAlignment", &RowLayout::childAlignment);
    t.method("applyLayout", &RowLayout::applyLayout);
}

void RowLayout::applyLayout() {
    std::vector<RectLayout*> kids = layoutChildren(object());
    // Also keeps kids.size() - 1 below from wrapping around, as the size is unsigned.
    if (kids.empty()) return;
    Vec2 box = ownSize(*this);
    float availW = box.x - padding.left - padding.right;
    float availH = box.y - padding.top - padding.bottom;
    std::vector<Vec2> sizes;
    float total = 0;
    for (RectLayout* k : kids) {
        sizes.push_back(k->size());
        total += sizes.back().x;
    }
    total += spacing * static_cast<float>(kids.size() - 1);
    // Alignment values run row by row in threes: MiddleRight is 5, so col is 2 and row is 1.
    int col = static_cast<int>(childAlignment) % 3, row = static_cast<int>(childAlignment) / 3;
    float x = padding.left + alignOffset(col, availW, total);
    for (size_t i = 0; i < kids.size(); ++i) {
        float y = padding.top + alignOffset(row, availH, sizes[i].y);
        placeChild(*kids[i], x, y, sizes[i]);
        x += sizes[i].x + spacing;
    }
}

void GridLayout::reflect(TypeBuilder<GridLayout>& t) {
    t.field("padding", &GridLayout::padding);
    t.field("cellSize", &GridLayout::cellSize);
    t.field("spacing", &GridLayout::spacing);
    t.field("childAlignment", &GridLayout::childAlignment);
    t.field("constraintCount", &GridLayout::constraintCount);
    t.method("applyLayout", &GridLayout::applyLayout);
}

int GridLayout::columns() const {
    if (constraintCount > 0) return constraintCount;
    float availW = ownSize(*this).x - padding.left - padding.right;
    float stride = cellSize.x + spacing.x;
    if (stride <= 0) return 1;
    // n cells have only n - 1 gaps, so one gap is added to the width first: 320 wide with cells of
    // 100 and gaps of 10 gives 330 / 110 = 3. The small addend saves a column when the division
    // lands just below a whole number.
    int n = static_cast<int>(std::floor((availW + spacing.x) / stride + 1e-4f));
    return std::max(n, 1);
}

void GridLayout::applyLayout() {
    std::vector<RectLayout*> kids = layoutChildren(object());
    if (kids.empty()) return;
    Vec2 box = ownSize(*this);
    // Fewer children than columns make a narrower block, so alignment works on the cells really
    // used. cols is at least 1 here, which the divisions below need.
    int cols = std::min(columns(), static_cast<int>(kids.size()));
    // Rounds up: 7 children in 3 columns take (7 + 2) / 3 = 3 rows.
    int rows = (static_cast<int>(kids.size()) + cols - 1) / cols;
    float usedW = static_cast<float>(cols) * cellSize.x + static_cast<float>(cols - 1) * spacing.x;
    float usedH = static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y;
    int col = static_cast<int>(childAlignment) % 3, row = static_cast<int>(childAlignment) / 3;
    float x0 = padding.left + alignOffset(col, box.x - padding.left - padding.right, usedW);
    float y0 = padding.top + alignOffset(row, box.y - padding.top - padding.bottom, usedH);
    for (size_t i = 0; i < kids.size(); ++i) {
        int c = static_cast<int>(i) % cols, r = static_cast<int>(i) / cols;
        placeChild(*kids[i], x0 + static_cast<float>(c) * (cellSize.x + spacing.x),
                   y0 + static_cast<float>(r) * (cellSize.y + spacing.y), cellSize);
    }
}

} // namespace engine
