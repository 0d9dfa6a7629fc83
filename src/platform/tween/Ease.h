#pragma once
// Easing curves for tweens: progress t in [0, 1] maps to an eased fraction that starts at 0
// and ends at 1 (Back and Elastic curves overshoot in between). Tweens use OutQuad unless
// told otherwise: it starts quickly and settles gently, which suits UI motion.
namespace engine {

enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    InElastic, OutElastic,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;

// t is clamped to [0, 1] first; a value that is not a number counts as 0.
float evaluateEase(Ease ease, float t);

void registerEaseNames();

} // namespace engine
