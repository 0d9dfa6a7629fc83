#pragma once
// Where the player is in the game: state, level number, coins, score and level progress.
// Every change goes through an operation, and each raises its event after the change so that
// screens and controllers follow without polling. Money, best score and level are saved.
#include <cstdint>
#include <string>

#include "flow/ZorazModel.h"
#include "flow/models/GameState.h"
#include "platform/core/event.h"

namespace Models {

class GameModel : public Kernel::ZorazModel {
    ENGINE_REFLECT(GameModel)
public:
    GameState State = GameState::Unknown;
    float Progress = 0;
    int32_t Score = 0;
    int32_t LevelMul = 1;
    int32_t Money = 0;
    int32_t BestScore = 0;
    int32_t Level = 0;
    int32_t LevelMoney = 0;

    engine::Event<> StateChangedEvent;
    engine::Event<> LevelChangedEvent;
    engine::Event<> ProgressChangedEvent;
    engine::Event<int> ScoreChangedEvent;
    engine::Event<int> MoneyChangedEvent;
    engine::Event<int> LevelMoneyChangedEvent;
    engine::Event<> HighScoreReachedEvent;

    void LoadLevel();
    void StartMenu();
    void BeginGame(int level = -1);
    void BeginTutorialStep1();
    void BeginTutorialStep2();
    void FinishTutorialStep1();
    void FinishTutorialStep2();
    void FailTutorialStep1();
    void FailTutorialStep2();
    void StartAdvertisement();
    void Unlock();
    void Shop();
    // Only in state Game: a won level moves the level on, pays LevelMoney x mul and saves.
    void FinishLevel(bool victory, int mul);
    void IncreaseLevel();
    // Sets the level number (a jump from the developer console), saves and raises the change.
    void SetLevel(int value);
    void SetScore(int value);
    void AddScore(int value);
    void SetProgress(float value);
    float GetProgress() const { return Progress; }
    int GetLevel() const { return Level; }
    void SetLevelMoney(int value);
    void AddLevelMoney(int value);
    void AddMoney(int value);
    void RemoveMoney(int value);
    void TransferLevelMoney();
    void Reset() override;

    // Level + 1 as text: what the player sees ("LEVEL 1" for level 0).
    std::string DisplayLevel() const { return std::to_string(static_cast<int64_t>(Level) + 1); }

private:
    void setState(GameState s);
    void resetRun();
    void save();
};

} // namespace Models
