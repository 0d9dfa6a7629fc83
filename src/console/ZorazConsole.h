#pragma once
// The in-game developer console. On its first frame it looks through the live components for
// members marked as console commands and records them; the first time it is opened it builds
// one row per command (button, slider or selector) in its scrollable list, once. Every frame
// after that it refreshes the label buttons, and from the first frame on it runs the buttons'
// hotkeys, open or not.
//
// States: disabled (Enabled false: canvas hidden, no search, nothing per frame, Show ignored);
// enabled, not built (commands found, hotkeys run, panel closed); built and open; built and
// closed (labels still refreshed, hotkeys run). Show() moves between the last three.
//
// Show() is called by the activation control, an invisible button in a screen corner (scene
// data), and by the backquote key.
#include <memory>
#include <utility>
#include <vector>

#include "console/CommandInfoCache.h"
#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace Kernel::Console {

class ZorazConsole : public engine::Component {
    ENGINE_REFLECT(ZorazConsole)
public:
    bool Enabled = false;  // scene data; a shipped build keeps it off
    engine::Ref<engine::Canvas> ConsoleCanvas;
    engine::Ref<engine::SceneObject> Container;  // shown only while the panel is open
    // Where the rows go (the scroll list's content); empty: Container itself.
    engine::Ref<engine::SceneObject> Rows;
    engine::Ref<engine::Image> ActivateButtonView;
    engine::TemplateRef ConsoleButton;
    engine::TemplateRef ConsoleSlider;
    engine::TemplateRef ConsoleSelector;

    std::vector<std::unique_ptr<CommandInfoCache>> cache;  // in discovery order
    bool searched = false;                                  // the search has run
    bool consoleVisible = false;
    bool inited = false;
    // Label buttons whose text follows their command's value, in row order.
    std::vector<std::pair<CommandInfoCache*, engine::Ref<engine::Label>>> labels;

    int executionPriority() const override { return -100; }
    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    // Opens or closes the panel.
    void Show();
    bool IsOpen() const { return consoleVisible; }
    // Rows built so far (for checks: rows are built once).
    int RowCount() const { return rowCount_; }

    // Records the marked members of every live component; runs once (on the first frame), later
    // calls do nothing.
    void SearchCommands();

private:
    void buildRows();
    bool buildRow(CommandInfoCache& record, engine::Transform* parent);
    void skip(const CommandInfoCache& record, const std::string& why) const;
    int rowCount_ = 0;
};

} // namespace Kernel::Console
