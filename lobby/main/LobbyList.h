#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/Types.h"
#include "framework/KelDirector.h"

namespace engine {
class Sprite;
namespace ui {
class ListView;
}
}  // namespace engine

namespace kel {

// The replies of one list's requests (a rank tab, a score page): only the newest request's reply is shown.
// A reply of a request that a newer one of the same list superseded is dropped (logged), whatever the
// order in which the server answers. One per list and screen:
//
//   KelDirector::getInstance()->httpGetJson(path, params, rankReplies.newest("rank list", callback), this);
class LatestReply {
  public:
    LatestReply() : m_latest(std::make_shared<uint64_t>(0)) {}
    // The callback of a new request of this list: it runs only while no newer request has been made.
    KelDirector::JsonCallback newest(const char* list, KelDirector::JsonCallback callback);

  private:
    std::shared_ptr<uint64_t> m_latest;
};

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
