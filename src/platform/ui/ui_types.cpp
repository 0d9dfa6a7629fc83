/*
 * Adds the UI's component and helper types to the one shared registry, after the ease names, and
 * then gives the asset system its font loader. A new reflected UI type needs its own line in this
 * list.
 */
#include "platform/ui/ui_types.h"

#include "platform/reflect/registry.h"
#include "platform/scene/assets.h"
#include "platform/tween/Ease.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/Font.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/RowLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageIndicator.h"
#include "platform/ui/PageScroller.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/ScrollList.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/WorldLabel.h"

namespace engine {

void registerUiTypes() {
    Registry& r = Registry::instance();
    registerEaseNames();
    r.add<RectLayout>();
    r.add<Canvas>();
    r.add<UiGroup>();
    r.add<Image>();
    r.add<Label>();
    r.add<WorldLabel>();
    r.add<ButtonBinding>();
    r.add<Button>();
    r.add<Slider>();
    r.add<Toggle>();
    r.add<Padding>();
    r.add<RowLayout>();
    r.add<GridLayout>();
    r.add<PageScroller>();
    r.add<PageIndicator>();
    r.add<ScrollList>();
    // Registered with `anyThread` set, so keep Font::loadFile free of work that is tied to one
    // thread, such as GL calls.
    Assets::registerLoader(".ttf", &Font::loadFile, /*anyThread=*/true);
}

} // namespace engine
