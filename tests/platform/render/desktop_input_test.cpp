// Window events to input: mouse and touch both drive the primary pointer (pixels, origin at
// the bottom-left, high-DPI scaled), keys get our names, arrows / WASD drive the axes.
#ifdef ZORAZ_HAVE_DESKTOP
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/desktop/desktop_window.h"

using namespace engine;

namespace {

// Feeds hand-made SDL events through an InputMapper one frame at a time and checks the InputState
// that comes out. Mapper and state last for a whole test, so a frame builds on what earlier ones
// left held, while GoogleTest gives each test a new fixture. The window is half the drawable's
// size, so a position that was not scaled or not flipped fails the checks.
struct InputFixture : ::testing::Test {
    InputMapper mapper;
    InputState in;
    // A 540x960 window drawn at 2x.
    Vec2 window{540, 960}, drawable{1080, 1920};
    // One call is one frame, with its events handled in list order. An empty list still begins and
    // ends a frame, which shows that a release lasts for one frame only.
    void frame(std::initializer_list<SDL_Event> events) {
        mapper.beginFrame(in);
        for (const SDL_Event& e : events) mapper.handle(e, in, window, drawable);
        mapper.endFrame(in);
    }
    // Takes window coordinates, with y growing downwards. SDL_Event is a union, so only the member
    // that matches the type may be filled; for motion the button is ignored.
    static SDL_Event mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) { e.motion.x = x; e.motion.y = y; }
        else { e.button.x = x; e.button.y = y; e.button.button = button; }
        return e;
    }
    // Touch positions are fractions of the window from its top-left corner, not pixels.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event key(Uint32 type, SDL_Keycode k, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
};

TEST_F(InputFixture, MousePressHoldAndReleaseAcrossFrames) {
    frame({mouse(SDL_MOUSEBUTTONDOWN, 10, 20)});
    EXPECT_TRUE(in.pointerPressed);
    EXPECT_TRUE(in.pointerHeld);
    // Doubled for the drawable and then flipped: x = 10 * 2 = 20, y = 1920 - 20 * 2 = 1880.
    EXPECT_EQ(in.pointerPosition, Vec2(20, 1920 - 40));
    EXPECT_TRUE(in.buttonDown[0]);

    frame({mouse(SDL_MOUSEMOTION, 100, 480)});
    EXPECT_FALSE(in.pointerPressed);
    EXPECT_TRUE(in.pointerHeld);
    EXPECT_EQ(in.pointerPosition, Vec2(200, 960));

    frame({mouse(SDL_MOUSEBUTTONUP, 100, 960)});
    EXPECT_TRUE(in.pointerReleased);
    EXPECT_FALSE(in.pointerHeld);
    // No motion came before this release, so the button event itself must move the pointer: y =
    // 1920 - 960 * 2 = 0, the bottom edge.
    EXPECT_EQ(in.pointerPosition, Vec2(200, 0));
    frame({});
    EXPECT_FALSE(in.pointerReleased);

    // The right button is a mouse button, not the pointer.
    frame({mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT)});
    // Indices are not SDL's button numbers: left is 0 and right is 1.
    EXPECT_TRUE(in.buttonDown[1]);
    EXPECT_FALSE(in.pointerPressed);
}

TEST_F(InputFixture, APressAndReleaseInOneFrameAreBothSeen) {
    frame({mouse(SDL_MOUSEBUTTONDOWN, 10, 10), mouse(SDL_MOUSEBUTTONUP, 10, 10)});
    // Pressed and released record what happened during the frame, held the state at its end.
    EXPECT_TRUE(in.pointerPressed);
    EXPECT_TRUE(in.pointerReleased);
    EXPECT_FALSE(in.pointerHeld);
}

TEST_F(InputFixture, TheFirstTouchDrivesThePointerAndOtherFingersAreIgnored) {
    frame({finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f)});
    EXPECT_TRUE(in.pointerPressed);
    // 0.25 * 1080 = 270 and 1920 - 0.75 * 1920 = 480.
    EXPECT_EQ(in.pointerPosition, Vec2(270, 480));
    frame({finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), finger(SDL_FINGERMOTION, 8, 0.9f, 0.1f)});
    EXPECT_FALSE(in.pointerPressed);
    EXPECT_EQ(in.pointerPosition, Vec2(270, 480));
    // Lifting the second finger must not end the hold of the first.
    frame({finger(SDL_FINGERUP, 8, 0.9f, 0.1f)});
    EXPECT_TRUE(in.pointerHeld);
    frame({finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f), finger(SDL_FINGERUP, 7, 0.5f, 0.5f)});
    EXPECT_TRUE(in.pointerReleased);
    EXPECT_EQ(in.pointerPosition, Vec2(540, 960));

    // Mouse events that SDL synthesises from touches do not count twice.
    SDL_Event synth = mouse(SDL_MOUSEBUTTONDOWN, 1, 1);
    synth.button.which = SDL_TOUCH_MOUSEID;
    frame({synth});
    EXPECT_FALSE(in.pointerPressed);
}

TEST_F(InputFixture, KeysAreNamedAndDriveTheAxes) {
    // A null axis marks a key that has a name but drives no axis.
    struct Case { SDL_Keycode k; const char* name; const char* axis; float value; };
    const Case cases[] = {
        {SDLK_w, "w", "Vertical", 1},       {SDLK_UP, "up", "Vertical", 1},
        {SDLK_s, "s", "Vertical", -1},      {SDLK_DOWN, "down", "Vertical", -1},
        {SDLK_a, "a", "Horizontal", -1},    {SDLK_LEFT, "left", "Horizontal", -1},
        {SDLK_d, "d", "Horizontal", 1},     {SDLK_RIGHT, "right", "Horizontal", 1},
        {SDLK_SPACE, "space", nullptr, 0},  {SDLK_ESCAPE, "escape", nullptr, 0},
        {SDLK_l, "l", nullptr, 0},
    };
    for (const Case& c : cases) {
        frame({key(SDL_KEYDOWN, c.k)});
        EXPECT_TRUE(in.keyDown(c.name)) << c.name;
        EXPECT_TRUE(in.key(c.name)) << c.name;
        if (c.axis) {
            EXPECT_EQ(in.axis(c.axis), c.value) << c.name;
        }
        frame({key(SDL_KEYDOWN, c.k, true)});  // auto-repeat: held, not pressed again
        EXPECT_FALSE(in.keyDown(c.name)) << c.name;
        EXPECT_TRUE(in.key(c.name)) << c.name;
        frame({key(SDL_KEYUP, c.k)});
        EXPECT_FALSE(in.key(c.name)) << c.name;
        // Both axes must be back at zero, or a stuck key would spoil the next case.
        EXPECT_EQ(in.axis("Horizontal"), 0.0f);
        EXPECT_EQ(in.axis("Vertical"), 0.0f);
    }
    // Opposite keys cancel.
    frame({key(SDL_KEYDOWN, SDLK_LEFT), key(SDL_KEYDOWN, SDLK_d)});
    EXPECT_EQ(in.axis("Horizontal"), 0.0f);
    // A key without a name gives an empty string.
    EXPECT_EQ(InputMapper::keyName(SDLK_F12), "");
}

} // namespace
#endif
