/*
 * Fills the world bar from the level loader each time it is shown. onStart finds the loader and
 * subscribes to the game model; from then on a state change decides between Show and Hide, and
 * Show ends in OnShow, which writes the level text, builds the markers and sets both icons. No
 * marker list is kept between shows, so the loader's current level at that moment decides what
 * appears.
 */
#include "screens/WorldProgressBarView.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/texture.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_data.h"
#include "screens/WorldMarker.h"
#include "util/ListEx.h"

namespace Views::WorldProgress {

using Models::GameState;

void WorldProgressBarView::onStart() {
    levelLoader.reset(world().findFirst<ZorazLoader>());
    if (GameModel) {
        following_.add(GameModel->StateChangedEvent, this, &WorldProgressBarView::GameModelStateChangedEvent);
    }
}

void WorldProgressBarView::onDestroy() {
    following_.clear();
}

// The comparison is strict: with NumTutorialLevels at 3, Level 3 keeps the bar hidden and Level 4
// shows it. A change to a state other than StartMenu hides the bar.
void WorldProgressBarView::GameModelStateChangedEvent() {
    showWhen(currentState() == GameState::StartMenu && GameModel && GameModel->Level > NumTutorialLevels);
}

// On a bad index or a failed load the image keeps its earlier sprite and the log names the icon by
// `which`. A missing image or loader returns without a message.
void WorldProgressBarView::showIcon(engine::Image* image, int worldIx, const char* which) {
    if (!image || !levelLoader) return;
    const auto& icons = levelLoader->WorldIcons;
    // The negative test comes first because the cast would turn -1 into a huge size_t. With three
    // icons, 0 to 2 pass.
    if (worldIx < 0 || static_cast<size_t>(worldIx) >= icons.size()) {
        engine::logf(engine::LogLevel::Error, "WorldProgressBarView: the level loader has no icon for world ", worldIx,
                     " (", icons.size(), " world icons); the ", which, " icon is left as it was");
        return;
    }
    const std::string& path = icons[static_cast<size_t>(worldIx)];
    engine::Result<engine::Asset*> loaded = engine::Assets::load(path);
    // A load can succeed and still yield an asset that is not a texture. Both cases end in a null
    // tex, and the message below tests `loaded` again, since problem() only makes sense for a
    // failed load.
    auto* tex = loaded ? dynamic_cast<engine::Texture*>(*loaded) : nullptr;
    if (!tex) {
        engine::logf(engine::LogLevel::Error, "WorldProgressBarView: world icon '", path, "' cannot be shown: ",
                     loaded ? std::string("it is not a picture") : loaded.problem().reason);
        return;
    }
    image->setSprite(tex, path);
}

void WorldProgressBarView::OnShow() {
    if (engine::Label* l = CurrentLevelText.get(); l && GameModel) l->setText("LEVEL " + GameModel->DisplayLevel());

    // The markers are rebuilt from scratch on every show.
    if (engine::RectLayout* container = LevelsContainer.get()) {
        // Held in a separate list, so the loop does not walk the container's children while they
        // are being destroyed.
        std::vector<engine::Transform*> old = container->transform().children();
        for (engine::Transform* ch : old) world().destroy(ch->object());
    }
    if (!levelLoader || !levelLoader->HasCurrentLevel) {
        engine::Log::error("WorldProgressBarView: no level has been loaded yet; the world bar shows no markers");
        return;
    }
    const SceneWrapper current = levelLoader->CurrentLevel;
    const int worldIx = current.world;
    // These pointers lead into the loader's Levels and serve only within this call; do not keep
    // them, as a change to that list could leave them dangling. While the current level is itself
    // a tutorial, the filter lets tutorials and ordinary levels of its world through together.
    std::vector<const SceneWrapper*> levels;
    // The tutorials share the first world's number but are not among its levels: the bar shows
    // the world's own levels once the tutorials are behind the player.
    for (const SceneWrapper& e : levelLoader->Levels)
        if (e.world == worldIx && (!e.tutorial || current.tutorial)) levels.push_back(&e);
    // Stays -1 when the current level is not in the list, and then no marker is active or
    // finished. With k = 2 among five levels, markers 0 and 1 are finished, 2 is active, 3 and 4
    // are neither.
    int k = -1;
    for (size_t i = 0; i < levels.size(); ++i)
        if (*levels[i] == current) {
            k = static_cast<int>(i);
            break;
        }
    if (engine::RectLayout* container = LevelsContainer.get()) {
        if (!LevelMarkerTemplate.valid()) {
            engine::Log::error("WorldProgressBarView: no LevelMarkerTemplate is set; the world bar shows no markers");
        } else {
            for (size_t i = 0; i < levels.size(); ++i) {
                engine::SceneObject* m = engine::spawnTemplate(world(), LevelMarkerTemplate, &container->transform());
                if (!m) break;  // the template is broken: logged once by the spawn
                if (auto* marker = m->getComponent<WorldMarker>()) {
                    int ii = static_cast<int>(i);
                    marker->SetStatus(ii == k, ii < k);
                } else {
                    engine::logf(engine::LogLevel::Error, "WorldProgressBarView: the root of '", LevelMarkerTemplate.path,
                                 "' has no WorldMarker");
                }
            }
        }
    }
    showIcon(CurrentWorldSprite.get(), worldIx, "current world");
    // The icon after the current world's icon in the list, wrapping: with every level in one
    // world the player still sees what comes next.
    const auto& icons = levelLoader->WorldIcons;
    // showIcon rejects a bad index but does not stop this function, so the range is tested again
    // before icons is indexed.
    if (worldIx >= 0 && static_cast<size_t>(worldIx) < icons.size()) {
        // The neighbour comes back as a path, while showIcon takes an index, hence the search.
        // With three different icons and worldIx 2, the next is the first path and the index is 0.
        // A path not found would give icons.size(), which showIcon rejects.
        const std::string next = Utils::ListEx::GetNextInLoop(icons, icons[static_cast<size_t>(worldIx)]);
        showIcon(NextWorldSprite.get(), static_cast<int>(std::find(icons.begin(), icons.end(), next) - icons.begin()),
                 "next world");
    }
}

void WorldProgressBarView::reflect(engine::TypeBuilder<WorldProgressBarView>& t) {
    t.fullName("Views.WorldProgress.WorldProgressBarView");
    t.base<Kernel::ZorazView>();
    t.field("CurrentWorldSprite", &WorldProgressBarView::CurrentWorldSprite);
    t.field("NextWorldSprite", &WorldProgressBarView::NextWorldSprite);
    t.field("LevelMarkerTemplate", &WorldProgressBarView::LevelMarkerTemplate);
    t.field("CurrentLevelText", &WorldProgressBarView::CurrentLevelText);
    t.field("LevelsContainer", &WorldProgressBarView::LevelsContainer);
    t.field("NumTutorialLevels", &WorldProgressBarView::NumTutorialLevels);
    t.method("GameModelStateChangedEvent", &WorldProgressBarView::GameModelStateChangedEvent);
}

} // namespace Views::WorldProgress
