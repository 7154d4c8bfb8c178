#pragma once

#include <string>

#include "engine/base/Types.h"

namespace engine {
class Sprite;
namespace ui {
class ListView;
}
}  // namespace engine

namespace kel {

// The lobby's vertical lists (ranks, notices, rooms, score history) share one look: vertical scrolling,
// bounce, a scale-nine background and rows centred across the list.
void setUpVerticalList(engine::ui::ListView* list);
// The inner container: the list's width by `height`, the sum of its rows' heights.
void setListHeight(engine::ui::ListView* list, float height);
// Scales the sprite so that its present content covers `points`.
void scaleToPoints(engine::Sprite* sprite, const engine::Size& points);
// Shows a downloaded picture in the sprite at `points`; false (logged) when the file is no picture.
bool showPictureAt(engine::Sprite* sprite, const std::string& path, const engine::Size& points);
// Shows the image frame `name` when it exists; false otherwise (logged, the sprite is unchanged).
bool showFrame(engine::Sprite* sprite, const std::string& name);

}  // namespace kel
