/*
 * Shared helpers for the lobby's screens: one drops outdated replies, the others set up lists and
 * fit pictures into sprites. showPictureAt relies on scaleToPoints for the fitting, whereas
 * showFrame only swaps the frame and leaves scaling to its caller. The list and sprite helpers
 * accept null and then do nothing.
 */
#include "lobby/main/LobbyList.h"

#include "engine/assets/SpriteFrameCache.h"
#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ListView.h"

namespace kel {

// Each call raises the shared counter and the reply compares its own ticket with it: after two
// requests the counter is 2, so the reply with ticket 1 is dropped and ticket 2 runs. The callback
// holds the counter weakly, so once the LatestReply is gone a late reply ends silently. The list
// name is copied because the callback can outlive the caller's pointer.
KelDirector::JsonCallback LatestReply::newest(const char* list, KelDirector::JsonCallback callback) {
    const uint64_t ticket = ++*m_latest;
    std::weak_ptr<uint64_t> latest = m_latest;
    std::string name = list;
    return [latest, ticket, name, callback](int code, rapidjson::Document& document) {
        std::shared_ptr<uint64_t> now = latest.lock();
        if (!now) return;
        if (*now != ticket) {
            engine::log("%s: a superseded reply is dropped", name.c_str());
            return;
        }
        if (callback) callback(code, document);
    };
}

void setUpVerticalList(engine::ui::ListView* list) {
    if (!list) return;
    list->setDirection(engine::ui::ScrollView::Direction::VERTICAL);
    list->setBounceEnabled(true);
    list->setBackGroundImageScale9Enabled(true);
    list->setGravity(engine::ui::ListView::Gravity::CENTER_VERTICAL);
}

void setListHeight(engine::ui::ListView* list, float height) {
    if (!list) return;
    list->setInnerContainerSize(engine::Size(list->getContentSize().width, height));
}

void scaleToPoints(engine::Sprite* sprite, const engine::Size& points) {
    if (!sprite) return;
    const engine::Size& own = sprite->getContentSize();
    // An empty sprite would mean a division by zero, so its scale is left alone.
    if (own.width <= 0 || own.height <= 0) return;
    // Each axis is scaled on its own: content of 100 by 200 shown at 50 by 50 gets 0.5 and 0.25,
    // so proportions may change.
    sprite->setScaleX(points.width / own.width);
    sprite->setScaleY(points.height / own.height);
}

bool showPictureAt(engine::Sprite* sprite, const std::string& path, const engine::Size& points) {
    if (!sprite) return false;
    sprite->setTexture(path);
    const engine::Size& shown = sprite->getContentSize();
    // The size is cut to whole numbers, so a side below 1 also counts as no picture.
    if (static_cast<int>(shown.width) <= 0 || static_cast<int>(shown.height) <= 0) {
        engine::log("can't show picture %s", path.c_str());
        return false;
    }
    scaleToPoints(sprite, points);
    return true;
}

bool showFrame(engine::Sprite* sprite, const std::string& name) {
    if (!sprite) return false;
    if (!engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) {
        engine::log("no image frame %s", name.c_str());
        return false;
    }
    sprite->setSpriteFrame(name);
    return true;
}

}  // namespace kel
