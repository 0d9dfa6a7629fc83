/*
 * Carries out the moves between game states and keeps the books on score, coins and level. An
 * operation stores the new value first and then raises its event, so a listener that reads the
 * model finds the change already made. Starting a level or the menu clears the figures of the run;
 * FinishLevel then turns them into a new level, a best score and money. Saving goes through
 * SaveMeEx, which works from the fields marked in reflect(). The reflection tables of GlobalsModel
 * and VictoryModel are defined here too.
 */
#include "flow/models/GameModel.h"

#include "flow/SaveMeAttribute.h"
#include "flow/SaveMeEx.h"
#include "flow/models/GlobalsModel.h"
#include "flow/models/VictoryModel.h"
#include "util/IntEx.h"

namespace Models {

using Utils::IntEx;

namespace {
// The numbers are matched against GameState values by cast, so a state added or renumbered in the
// enum needs the same change here.
const std::pair<const char*, int64_t> kStateNames[] = {
    {"Loading", 0},
    {"StartMenu", 1},
    {"TutorialStep1Started", 2},
    {"TutorialStep1Completed", 3},
    {"TutorialStep1Failed", 4},
    {"TutorialStep2Started", 5},
    {"TutorialStep2Completed", 6},
    {"TutorialStep2Failed", 7},
    {"Game", 8},
    {"LevelCompleted", 9},
    {"LevelFailed", 10},
    {"ItemUnlocked", 11},
    {"Advertisement", 12},
    {"Shop", 13},
    {"Unknown", 14},
};
} // namespace

void registerGameStateNames() {
    std::vector<std::pair<std::string, int64_t>> values;
    for (auto& [n, v] : kStateNames) values.emplace_back(n, v);
    engine::Registry::instance().addEnum<GameState>("GameState", std::move(values));
}

// A value with no entry in the table gives "?", never null. The text is a literal, so the caller
// may keep the pointer.
const char* gameStateName(GameState s) {
    for (auto& [n, v] : kStateNames)
        if (v == static_cast<int64_t>(s)) return n;
    return "?";
}

// An unchanged state is not filtered out: entering the same state twice raises the event twice.
void GameModel::setState(GameState s) {
    State = s;
    StateChangedEvent.raise();
}

void GameModel::save() { Kernel::SaveMeEx::SaveMe(*this); }

// Uses the setters rather than plain assignments so that score, progress and coin listeners are
// told of the zeros. Money, Level and BestScore are not part of a run and stay.
void GameModel::resetRun() {
    SetScore(0);
    SetProgress(0);
    SetLevelMoney(0);
}

// The run is cleared before the state changes, so whoever reacts to Loading no longer finds the
// last run's score or coins.
void GameModel::LoadLevel() {
    resetRun();
    setState(GameState::Loading);
}

void GameModel::StartMenu() {
    resetRun();
    setState(GameState::StartMenu);
}

void GameModel::BeginGame(int /*level*/) {
    resetRun();
    setState(GameState::Game);
}

// The tutorial steps change only the state. They do not call resetRun(), so score and coins
// gathered before a step are still there after it.
void GameModel::BeginTutorialStep1() { setState(GameState::TutorialStep1Started); }
void GameModel::BeginTutorialStep2() { setState(GameState::TutorialStep2Started); }
// Finishing or failing a tutorial step goes back to the run itself.
void GameModel::FinishTutorialStep1() { setState(GameState::Game); }
void GameModel::FinishTutorialStep2() { setState(GameState::Game); }
void GameModel::FailTutorialStep1() { setState(GameState::Game); }
void GameModel::FailTutorialStep2() { setState(GameState::Game); }
void GameModel::StartAdvertisement() { setState(GameState::Advertisement); }
void GameModel::Unlock() { setState(GameState::ItemUnlocked); }
void GameModel::Shop() { setState(GameState::Shop); }

// The state changes after the rewards, so a listener to LevelCompleted finds the final totals.
// With Level 4, LevelMoney 30 and mul 3, a win leaves Level 5 and adds 90 to Money. A loss touches
// neither.
void GameModel::FinishLevel(bool victory, int mul) {
    // A second finish of the same level (or a console win outside a run) is ignored.
    if (State != GameState::Game) return;
    GameState next;
    if (victory) {
        // Raises LevelChangedEvent while State is still Game and before BestScore and Money are
        // updated, so its listeners must not rely on those.
        IncreaseLevel();
        // Strictly greater: with a best of 50, a score of 50 raises nothing and 51 does.
        if (Score > BestScore) {
            BestScore = Score;
            HighScoreReachedEvent.raise();
        }
        // Set before AddMoney, so that LevelMul already fits the payment when MoneyChangedEvent is
        // raised.
        LevelMul = mul;
        AddMoney(IntEx::MulWrapping(LevelMoney, mul));
        next = GameState::LevelCompleted;
    } else {
        next = GameState::LevelFailed;
    }
    // LevelMoney stays: the victory screen shows LevelMoney x LevelMul until the next load.
    setState(next);
    // On a loss this is the only save made here; a win has already saved in IncreaseLevel and
    // AddMoney.
    save();
}

void GameModel::IncreaseLevel() {
    // The level number stays at its top once reached: a wrap to a negative number would name
    // no scene, and every later start would stick in Loading.
    Level = IntEx::AddSaturating(Level, 1);
    save();
    LevelChangedEvent.raise();
}

void GameModel::SetLevel(int value) {
    Level = value;
    save();
    LevelChangedEvent.raise();
}

// The event carries the new total here, whereas AddScore sends the amount added.
void GameModel::SetScore(int value) {
    Score = value;
    ScoreChangedEvent.raise(value);
}

// Points count only in state Game, but the event is raised in any state. With Score 10 in a run,
// AddScore(5) leaves 15 and sends 5.
void GameModel::AddScore(int value) {
    if (State == GameState::Game) Score = IntEx::AddWrapping(Score, value);
    ScoreChangedEvent.raise(value);
}

// Keeps Progress within 0 to 1: 1.4 is stored as 1 and -0.2 as 0.
void GameModel::SetProgress(float value) {
    // A fraction that is not a number counts as no progress.
    Progress = !(value > 0) ? 0 : (value > 1 ? 1 : value);
    ProgressChangedEvent.raise();
}

void GameModel::SetLevelMoney(int value) {
    LevelMoney = value;
    LevelMoneyChangedEvent.raise(value);
}

// Sends the amount added, not the total that SetLevelMoney sends.
void GameModel::AddLevelMoney(int value) {
    LevelMoney = IntEx::AddWrapping(LevelMoney, value);
    LevelMoneyChangedEvent.raise(value);
}

void GameModel::AddMoney(int value) {
    Money = IntEx::AddWrapping(Money, value);
    MoneyChangedEvent.raise(value);
    save();
}

// Money stops at zero: taking 50 from 20 leaves 0. The event still carries the 50 asked for, so a
// listener needing the real balance must read Money.
void GameModel::RemoveMoney(int value) {
    int32_t left = IntEx::SubWrapping(Money, value);
    Money = left < 0 ? 0 : left;
    MoneyChangedEvent.raise(value);
    save();
}

// Both balances are changed before either event, so no listener sees the coins in both places or
// in neither. LevelMoneyChangedEvent sends the new total, 0, while MoneyChangedEvent sends the
// amount moved. With no level coins only the save happens.
void GameModel::TransferLevelMoney() {
    if (LevelMoney > 0) {
        int32_t t = LevelMoney;
        LevelMoney = 0;
        Money = IntEx::AddWrapping(Money, t);
        LevelMoneyChangedEvent.raise(0);
        MoneyChangedEvent.raise(t);
    }
    save();
}

// Assigns the members directly, so no event is raised; whoever displays these values must read
// them afresh afterwards.
void GameModel::Reset() {
    // BestScore survives on purpose: it is only ever raised.
    State = GameState::Unknown;
    Progress = 0;
    Money = 0;
    Level = 0;
    LevelMoney = 0;
    Score = 0;
    LevelMul = 1;
}

void GameModel::reflect(engine::TypeBuilder<GameModel>& t) {
    using Kernel::SaveMeAttribute;
    t.fullName("Models.GameModel");
    t.base<Kernel::ZorazModel>();
    t.field("State", &GameModel::State);
    t.field("Progress", &GameModel::Progress);
    t.field("Score", &GameModel::Score);
    t.field("LevelMul", &GameModel::LevelMul);
    // The marker decides what is saved: Money, BestScore and Level carry it. LevelMoney does not,
    // so coins of an unfinished run are not kept.
    t.field("Money", &GameModel::Money).mark(SaveMeAttribute::kMarker);
    t.field("BestScore", &GameModel::BestScore).mark(SaveMeAttribute::kMarker);
    t.field("Level", &GameModel::Level).mark(SaveMeAttribute::kMarker);
    t.field("LevelMoney", &GameModel::LevelMoney);
    t.property("DisplayLevel", &GameModel::DisplayLevel);
    t.method("LoadLevel", &GameModel::LoadLevel);
    t.method("StartMenu", &GameModel::StartMenu);
    t.method("BeginGame", &GameModel::BeginGame);
    t.method("BeginTutorialStep1", &GameModel::BeginTutorialStep1);
    t.method("BeginTutorialStep2", &GameModel::BeginTutorialStep2);
    t.method("FinishTutorialStep1", &GameModel::FinishTutorialStep1);
    t.method("FinishTutorialStep2", &GameModel::FinishTutorialStep2);
    t.method("FailTutorialStep1", &GameModel::FailTutorialStep1);
    t.method("FailTutorialStep2", &GameModel::FailTutorialStep2);
    t.method("StartAdvertisement", &GameModel::StartAdvertisement);
    t.method("Unlock", &GameModel::Unlock);
    t.method("Shop", &GameModel::Shop);
    t.method("FinishLevel", &GameModel::FinishLevel);
    t.method("IncreaseLevel", &GameModel::IncreaseLevel);
    t.method("SetLevel", &GameModel::SetLevel);
    t.method("SetScore", &GameModel::SetScore);
    t.method("AddScore", &GameModel::AddScore);
    t.method("SetProgress", &GameModel::SetProgress);
    t.method("GetProgress", &GameModel::GetProgress);
    t.method("GetLevel", &GameModel::GetLevel);
    t.method("SetLevelMoney", &GameModel::SetLevelMoney);
    t.method("AddLevelMoney", &GameModel::AddLevelMoney);
    t.method("AddMoney", &GameModel::AddMoney);
    t.method("RemoveMoney", &GameModel::RemoveMoney);
    t.method("TransferLevelMoney", &GameModel::TransferLevelMoney);
    t.method("Reset", &GameModel::Reset);
}

// No ZorazModel base is registered, because GlobalsModel derives straight from Asset and has no
// Reset or save of its own.
void GlobalsModel::reflect(engine::TypeBuilder<GlobalsModel>& t) {
    t.fullName("Models.GlobalsModel");
    t.field("WinMul", &GlobalsModel::WinMul);
    t.field("InterstitialEnabled", &GlobalsModel::InterstitialEnabled);
}

void VictoryModel::reflect(engine::TypeBuilder<VictoryModel>& t) {
    t.fullName("Models.VictoryModel");
    t.base<Kernel::ZorazModel>();
    // Left unmarked, so the amount is not saved.
    t.field("MoneyEarned", &VictoryModel::MoneyEarned);
    t.method("Reset", &VictoryModel::Reset);
}

} // namespace Models
