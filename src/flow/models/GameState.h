#pragma once
#include <cstdint>

namespace Models {

enum class GameState : int32_t {
    Loading = 0,
    StartMenu = 1,
    TutorialStep1Started = 2,
    TutorialStep1Completed = 3,
    TutorialStep1Failed = 4,
    TutorialStep2Started = 5,
    TutorialStep2Completed = 6,
    TutorialStep2Failed = 7,
    Game = 8,
    LevelCompleted = 9,
    LevelFailed = 10,
    ItemUnlocked = 11,
    Advertisement = 12,
    Shop = 13,
    Unknown = 14,
};

// Registers the names used in model files, scene data and scenarios.
void registerGameStateNames();
const char* gameStateName(GameState s);

} // namespace Models
