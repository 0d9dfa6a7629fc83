/*
 * Stores target minus camera once and subtracts it again each late frame; the camera's rotation is
 * untouched, and without a Target it stays put.
 */
#include "gameplay/Camera_Controller.h"

#include "platform/core/scene_object.h"

void Camera_Controller::onStart() {
    if (Target) _offset = Target->transform().position() - transform().position();
}

void Camera_Controller::onLateFrame() {
    if (Target) transform().setPosition(Target->transform().position() - _offset);
}

void Camera_Controller::reflect(engine::TypeBuilder<Camera_Controller>& t) { t.field("Target", &Camera_Controller::Target); }
