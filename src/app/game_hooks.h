#pragma once
// What the front-ends and the scenario runner need to know of the game, without knowing its
// types: each subsystem fills in the hooks it serves when it registers its types.
#include <functional>
#include <string>
#include <vector>

namespace app {

struct GameHooks {
    // Name of the game model's current state ("StartMenu"); empty when there is no model yet.
    std::function<std::string()> currentState;
    // Whether the screen of this type is visible; false when there is none.
    std::function<bool(const std::string& viewType)> viewVisible;
    // The bot that plays runs.
    std::function<void(bool on)> setAutoplay;
    // Number of levels won so far in this run (for the autoplay end condition).
    std::function<int()> levelsCompleted;
    // Number of level scenes the game ships with.
    std::function<int()> shippedLevelCount;
    // Simulated advertisement network modes ("grant-close", "close", "grant", "none"; "show", "none").
    std::function<bool(const std::string& mode)> adsRewarded;
    std::function<bool(const std::string& mode)> adsInterstitial;
    // Where the run's consent answer comes from: "ask", "granted" or "denied"; false for
    // anything else.
    std::function<bool(const std::string& mode)> setConsentMode;
    // Extra checks for `zoraz validate` (the level list, ...): each returns problem texts.
    std::vector<std::function<std::vector<std::string>()>> validators;
    // Extra checks for `zoraz validate --release`: shipped values of development switches.
    std::vector<std::function<std::vector<std::string>()>> releaseValidators;
    // Turns the developer console on for this run (development front-ends), before its first
    // frame; the shipped data keeps it off.
    std::function<void()> enableConsole;
    // Called once at application start, before the first scene loads (singleton resets).
    std::vector<std::function<void()>> onApplicationStart;
    // Called after the boot scene has been built (trace bridges, bots).
    std::vector<std::function<void()>> onBooted;
};

GameHooks& hooks();

// The one explicit list of reflected types, called once at start-up.
void registerGameTypes();

} // namespace app
