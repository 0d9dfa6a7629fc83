// The game model's operations: event order, clamps, state guards and saves.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "flow/models/GameModel.h"
#include "flow_test_support.h"

namespace {

using Models::GameModel;
using Models::GameState;

// Tests the model alone, without a world or controller. Each handler appends its event's name to
// one shared list, with the argument in brackets if there is one, so a single comparison checks
// which events were raised, in what order and with what values.
struct GameModelTest : flowtest::StorageFixture {
    GameModel m;
    std::vector<std::string> events;

    void SetUp() override {
        StorageFixture::SetUp();
        // This fixture does not call app::registerGameTypes(), so it registers the state names and
        // the model type itself. The DisplayLevel test looks that type up in the registry.
        Models::registerGameStateNames();
        engine::Registry::instance().add<GameModel>();
        // The asset name gives the save file its name, GameModel.save, which the tests read back.
        m.assetName = "GameModel";
        // The handlers keep the bare name pointer, which is fine for string literals because they
        // live as long as the program.
        auto note = [this](const char* name) { return [this, name] { events.push_back(name); }; };
        auto noteArg = [this](const char* name) {
            return [this, name](int v) { events.push_back(std::string(name) + "(" + std::to_string(v) + ")"); };
        };
        m.StateChangedEvent.add(this, {}, note("State"));
        m.LevelChangedEvent.add(this, {}, note("Level"));
        m.ProgressChangedEvent.add(this, {}, note("Progress"));
        m.HighScoreReachedEvent.add(this, {}, note("HighScore"));
        m.ScoreChangedEvent.add(this, {}, noteArg("Score"));
        m.MoneyChangedEvent.add(this, {}, noteArg("Money"));
        m.LevelMoneyChangedEvent.add(this, {}, noteArg("LevelMoney"));
    }
    size_t saves() const { return records("save").size(); }
    // Enters Game and then drops the events and saves this caused. BeginGame() resets score,
    // progress and level money, so a test must set those after calling inGame(), not before.
    void inGame() {
        m.BeginGame();
        events.clear();
        engine::Trace::clearCaptured();
    }
};

TEST_F(GameModelTest, WonLevelRaisesLevelMoneyStateInOrderAndSavesThreeTimes) {
    inGame();
    // Writing the field directly raises no event and saves nothing, so the expectations below
    // count only what FinishLevel() does.
    m.LevelMoney = 500;
    m.FinishLevel(true, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"Level", "Money(500)", "State"}));
    EXPECT_EQ(m.Level, 1);
    EXPECT_EQ(m.Money, 500);
    EXPECT_EQ(m.LevelMul, 1);
    // The payout copies the level money and does not use it up, so an end-of-level reward can
    // still be worked out from it afterwards.
    EXPECT_EQ(m.LevelMoney, 500);
    EXPECT_EQ(m.State, GameState::LevelCompleted);
    // The level, the money and the state are saved one after another, so the file is complete only
    // after the last of the three.
    EXPECT_EQ(saves(), 3u);
    EXPECT_EQ(read("GameModel.save"), R"({"Level":1,"Money":500})");
}

TEST_F(GameModelTest, LevelChangedSeesStateStillGame) {
    inGame();
    GameState seen = GameState::Unknown;
    // inGame is used here only as an identity for the key and is not called through it. It tells
    // this handler apart from the fixture's own, which has the same owner and an empty key.
    m.LevelChangedEvent.add(this, engine::HandlerKey::of(&GameModelTest::inGame), [&] { seen = m.State; });
    m.FinishLevel(true, 2);
    // A handler of the level event runs before the switch to LevelCompleted, so code that reacts
    // to it must not expect the new state yet.
    EXPECT_EQ(seen, GameState::Game);
}

TEST_F(GameModelTest, HighScoreOnlyWhenStrictlyBetter) {
    struct Case { int score, best; bool raised; int bestAfter; };
    // A score of 10 against a best of 9 raises the event and becomes the new best; an equal score
    // of 9 does neither.
    const Case cases[] = {{10, 9, true, 10}, {9, 9, false, 9}, {3, 9, false, 9}};
    for (const Case& c : cases) {
        // FinishLevel() leaves the Game state, so each case has to start a new run or the guard
        // would ignore it.
        inGame();
        m.Score = c.score;
        m.BestScore = c.best;
        m.FinishLevel(true, 1);
        bool raised = std::find(events.begin(), events.end(), "HighScore") != events.end();
        EXPECT_EQ(raised, c.raised) << c.score;
        EXPECT_EQ(m.BestScore, c.bestAfter);
    }
}

TEST_F(GameModelTest, LostLevelChangesOnlyTheStateAndSavesOnce) {
    inGame();
    m.LevelMoney = 70;
    m.LevelMul = 4;
    m.FinishLevel(false, 0);
    // A loss pays out none of the 70 and ignores the multiplier argument: LevelMul stays 4
    // although 0 was passed.
    EXPECT_EQ(events, std::vector<std::string>{"State"});
    EXPECT_EQ(m.State, GameState::LevelFailed);
    EXPECT_EQ(m.Level, 0);
    EXPECT_EQ(m.Money, 0);
    EXPECT_EQ(m.LevelMul, 4);
    EXPECT_EQ(saves(), 1u);
}

TEST_F(GameModelTest, FinishOutsideGameDoesNothing) {
    for (GameState s : {GameState::Unknown, GameState::Loading, GameState::StartMenu, GameState::LevelCompleted,
                        GameState::LevelFailed, GameState::Shop, GameState::TutorialStep1Started}) {
        // The state is assigned directly, which raises nothing. Both outcomes are then tried,
        // since the guard must stop a loss as well as a win; a second finish in LevelCompleted
        // would otherwise pay the 500 again.
        m.State = s;
        m.LevelMoney = 500;
        events.clear();
        engine::Trace::clearCaptured();
        m.FinishLevel(true, 1);
        m.FinishLevel(false, 0);
        EXPECT_TRUE(events.empty()) << Models::gameStateName(s);
        EXPECT_EQ(saves(), 0u);
        EXPECT_EQ(m.Level, 0);
        EXPECT_EQ(m.State, s);
    }
}

TEST_F(GameModelTest, ResetsOfARunRaiseTheirEventsBeforeTheState) {
    // State comes last, so a handler that reacts to the new state already finds score, progress
    // and level money at 0.
    const std::vector<std::string> expected{"Score(0)", "Progress", "LevelMoney(0)", "State"};
    struct Case { void (GameModel::*op)(); GameState state; };
    // BeginGame takes an argument and does not fit this member pointer type, even when the
    // argument has a default. It is therefore called on its own after the loop.
    const Case cases[] = {{&GameModel::LoadLevel, GameState::Loading}, {&GameModel::StartMenu, GameState::StartMenu}};
    for (const Case& c : cases) {
        m.Score = 5;
        m.LevelMoney = 6;
        m.Progress = 0.5f;
        events.clear();
        (m.*c.op)();
        EXPECT_EQ(events, expected);
        EXPECT_EQ(m.State, c.state);
        EXPECT_EQ(m.Score, 0);
        EXPECT_EQ(m.LevelMoney, 0);
        EXPECT_EQ(m.Progress, 0);
    }
    events.clear();
    // The three values are already 0 after the loop, yet their events are raised again. Listeners
    // get the full sequence at the start of a run whether or not anything changed.
    m.BeginGame(5);
    EXPECT_EQ(events, expected);
    EXPECT_EQ(m.State, GameState::Game);
}

TEST_F(GameModelTest, StateOperations) {
    struct Case { void (GameModel::*op)(); GameState state; };
    const Case cases[] = {
        {&GameModel::BeginTutorialStep1, GameState::TutorialStep1Started},
        {&GameModel::BeginTutorialStep2, GameState::TutorialStep2Started},
        {&GameModel::FinishTutorialStep1, GameState::Game},
        {&GameModel::FinishTutorialStep2, GameState::Game},
        {&GameModel::FailTutorialStep1, GameState::Game},
        {&GameModel::FailTutorialStep2, GameState::Game},
        {&GameModel::StartAdvertisement, GameState::Advertisement},
        {&GameModel::Unlock, GameState::ItemUnlocked},
        {&GameModel::Shop, GameState::Shop},
    };
    // One model goes through the whole table, so each operation starts from the state the previous
    // one left. None of them asks for a particular state first, and finishing or failing a
    // tutorial step both lead to Game.
    for (const Case& c : cases) {
        events.clear();
        (m.*c.op)();
        EXPECT_EQ(m.State, c.state);
        EXPECT_EQ(events, std::vector<std::string>{"State"});
        events.clear();
        (m.*c.op)();  // raised again for the same state
        EXPECT_EQ(events, std::vector<std::string>{"State"});
    }
}

TEST_F(GameModelTest, MoneyOperations) {
    m.Money = 30;
    // The balance stops at 0 (30 - 100 would be -70), but the event carries the requested 100 and
    // not the 30 actually taken.
    m.RemoveMoney(100);
    EXPECT_EQ(m.Money, 0);
    EXPECT_EQ(events, std::vector<std::string>{"Money(100)"});
    EXPECT_EQ(saves(), 1u);

    events.clear();
    engine::Trace::clearCaptured();
    m.LevelMoney = 0;
    // With nothing to transfer no event is raised, but the model is still saved once.
    m.TransferLevelMoney();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(saves(), 1u);

    m.LevelMoney = 40;
    m.TransferLevelMoney();
    // The level money is cleared and announced before the balance grows, so a Money handler
    // already sees LevelMoney at 0.
    EXPECT_EQ(events, (std::vector<std::string>{"LevelMoney(0)", "Money(40)"}));
    EXPECT_EQ(m.Money, 40);
    EXPECT_EQ(m.LevelMoney, 0);

    events.clear();
    // A negative amount is accepted and taken off: 40 - 15 = 25. The event carries the change, not
    // the new balance.
    m.AddMoney(-15);
    m.AddLevelMoney(7);
    m.SetLevelMoney(3);
    EXPECT_EQ(events, (std::vector<std::string>{"Money(-15)", "LevelMoney(7)", "LevelMoney(3)"}));
    EXPECT_EQ(m.Money, 25);

    m.Money = INT32_MAX;  // sums are not guarded; they wrap instead of being undefined
    m.AddMoney(1);
    EXPECT_EQ(m.Money, INT32_MIN);
}

TEST_F(GameModelTest, ScoreAndProgress) {
    m.State = GameState::StartMenu;
    // Outside Game the score stays 0, yet the event is still raised with 5. That is the first of
    // the two Score(5) entries expected below.
    m.AddScore(5);
    EXPECT_EQ(m.Score, 0);
    m.State = GameState::Game;
    m.AddScore(5);
    m.SetScore(2);
    EXPECT_EQ(m.Score, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"Score(5)", "Score(5)", "Score(2)"}));
    struct Case { float in, stored; };
    const float inf = std::numeric_limits<float>::infinity();
    // Values outside 0 to 1 go to the nearer end, infinities included. NaN compares false with
    // both ends and so needs a defined result of its own, which is 0.
    for (Case c : {Case{1.7f, 1}, Case{-0.2f, 0}, Case{0.25f, 0.25f}, Case{std::nanf(""), 0}, Case{inf, 1},
                   Case{-inf, 0}}) {
        m.SetProgress(c.in);
        EXPECT_EQ(m.GetProgress(), c.stored) << c.in;
    }
}

TEST_F(GameModelTest, TheLevelNumberStopsAtItsTopInsteadOfTurningNegative) {
    // Starts one below the top: the first increase reaches 2147483647 and the second leaves it
    // there. A win follows the same rule, and the number it saves can be loaded again as a valid
    // level.
    m.Level = std::numeric_limits<int32_t>::max() - 1;
    m.IncreaseLevel();
    EXPECT_EQ(m.Level, std::numeric_limits<int32_t>::max());
    m.IncreaseLevel();
    EXPECT_EQ(m.Level, std::numeric_limits<int32_t>::max());
    inGame();
    m.FinishLevel(true, 1);
    EXPECT_EQ(m.Level, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(read("GameModel.save"), R"({"Level":2147483647})");
}

TEST_F(GameModelTest, ResetAndDisplayLevel) {
    m.State = GameState::Game;
    m.Progress = 1;
    m.Money = 5;
    m.Level = 4;
    m.LevelMoney = 3;
    m.Score = 8;
    m.LevelMul = 3;
    m.BestScore = 12;
    events.clear();
    m.Reset();
    // Reset() raises nothing, so listeners do not learn of it through these events.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(m.State, GameState::Unknown);
    // The multiplier goes back to 1, because 0 would wipe out any reward multiplied by it.
    // BestScore is the one value set above that survives.
    EXPECT_EQ(m.LevelMul, 1);
    EXPECT_EQ(m.BestScore, 12);
    EXPECT_EQ(m.Money + m.Level + m.LevelMoney + m.Score, 0);
    // The shown number is Level + 1, as text: level 0 reads "1" and level 9 reads "10".
    EXPECT_EQ(m.DisplayLevel(), "1");
    m.Level = 9;
    EXPECT_EQ(m.DisplayLevel(), "10");
    const engine::FieldInfo* prop = engine::Registry::instance().find<GameModel>()->findField("DisplayLevel");
    ASSERT_NE(prop, nullptr);
    EXPECT_TRUE(prop->isProperty);
    // The value is worked out from Level, so it is registered as a property that can be read but
    // has no setter.
    EXPECT_FALSE(prop->setter);
}

TEST_F(GameModelTest, AHandlerMayRemoveItselfDuringTheRaise) {
    int calls = 0;
    engine::HandlerKey key = engine::HandlerKey::of(&GameModelTest::inGame);
    // Removal needs the same owner and key as the add. The second Shop() raises the event again
    // although the state is unchanged, so a count of 1 proves the removal and not a skipped raise.
    m.StateChangedEvent.add(&calls, key, [&] {
        ++calls;
        m.StateChangedEvent.remove(&calls, key);
    });
    m.Shop();
    m.Shop();
    EXPECT_EQ(calls, 1);
}

} // namespace
