/*
 * Defines the component's constructor and destructor, both with default behaviour.
 */
#include "engine/scene/Component.h"

namespace engine {
Component::Component() = default;
Component::~Component() = default;
}  // namespace engine
