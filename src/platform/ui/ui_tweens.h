#pragma once
// Fades of the UI's own types, built on the tween system (tween/ knows no UI type). Each tween
// belongs to the faded component and reads the start alpha when it starts.
//
//   engine::fade(image, 0.0f, 0.3f).setEase(engine::Ease::OutQuad);
#include "platform/tween/Tweens.h"

namespace engine {

class Image;
class Label;
class WorldLabel;
class UiGroup;

TweenHandle fade(Image& image, float alpha, float duration);
TweenHandle fade(Label& label, float alpha, float duration);
TweenHandle fade(WorldLabel& label, float alpha, float duration);
TweenHandle fade(UiGroup& group, float alpha, float duration);

} // namespace engine
