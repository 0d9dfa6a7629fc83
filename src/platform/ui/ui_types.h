#pragma once
// Registers the UI module's reflected types and the ".ttf" font loader; call once at start-up.
namespace engine {
void registerUiTypes();
}
