/*
 * Covers the running scene with a countdown and reports whether it ran out. The ending can come
 * from the last tick, the close button or the scene going away, and m_reported lets just the first
 * of these call the callback. The tick and the button go through finish, which also removes the
 * node; onExit handles removal from outside.
 */
#include "app/DesktopVideoAd.h"

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "framework/KelDirector.h"

DesktopVideoAd* DesktopVideoAd::create(int seconds, Done done) {
    auto* ad = new DesktopVideoAd();
    if (!ad->init(seconds, std::move(done))) {
        // Deleted directly, as the object has not been handed to the autorelease pool yet.
        delete ad;
        return nullptr;
    }
    ad->autorelease();
    return ad;
}

// Without a running scene the result is null and done is not called. Otherwise the scene keeps the
// ad alive, and the high order draws it over children with a lower one.
DesktopVideoAd* DesktopVideoAd::show(int seconds, Done done) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    DesktopVideoAd* ad = create(seconds, std::move(done));
    if (ad) scene->addChild(ad, 10000);
    return ad;
}

bool DesktopVideoAd::init(int seconds, Done done) {
    m_done = std::move(done);
    m_remaining = seconds > 0 ? seconds : kDefaultSeconds;
    setName(kName);
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    setContentSize(size);
    addChild(engine::LayerColor::create(engine::Color4B(0, 0, 0, 235), size.width, size.height));
    auto* video = engine::Sprite::create("images/shop/video.png");
    // The picture is optional: the countdown works without it.
    if (video) {
        video->setPosition(engine::Vec2(size.width / 2, size.height / 2 + 20));
        addChild(video);
    }
    auto* title = engine::Label::createWithSystemFont("广告", "Arial", 24);
    title->setPosition(engine::Vec2(60, size.height - 40));
    title->setName("desktopVideoAdTitle");
    addChild(title);
    // Created empty and filled by showRemaining, which therefore has to come after this.
    m_countdown = engine::Label::createWithSystemFont("", "Arial", 26);
    m_countdown->setName("desktopVideoAdCountdown");
    m_countdown->setPosition(engine::Vec2(size.width / 2, 130));
    addChild(m_countdown);
    showRemaining();
    auto* close = engine::ui::Button::create("images/shop/close.png", "images/shop/close.png");
    close->setName("desktopVideoAdClose");
    close->setPosition(engine::Vec2(size.width - 50, size.height - 50));
    // The local button hides the method of the same name, so the call needs this->.
    close->addClickEventListener([this](engine::Ref*) { this->close(); });
    addChild(close);
    // Nothing under the video takes a touch while it plays.
    kel::KelDirector::enableDialogMode(this, engine::Rect(), false);
    // finish stops this timer by the same key, "countdown".
    schedule([this](float) { tick(); }, 1.0f, "countdown");
    return true;
}

void DesktopVideoAd::showRemaining() {
    if (m_countdown) m_countdown->setString(std::to_string(m_remaining) + " 秒后可领取奖励");
}

// Runs once a second. Starting from 3, two ticks show 2 and 1, and the third reaches 0 and ends
// the video as watched.
void DesktopVideoAd::tick() {
    if (m_reported) return;
    if (--m_remaining > 0) {
        showRemaining();
        return;
    }
    finish(true);
}

void DesktopVideoAd::close() {
    finish(false);
}

void DesktopVideoAd::finish(bool watched) {
    if (m_reported) return;
    // Set before the node is removed: removal runs onExit, which would otherwise report the video
    // as not watched.
    m_reported = true;
    unschedule("countdown");
    engine::log("desktop platform: video %s", watched ? "watched" : "closed");
    Done done = std::move(m_done);
    // Removal drops the parent's reference, which may be the last one; this keeps the object alive
    // until the function ends.
    engine::RefPtr<DesktopVideoAd> keep(this);
    removeFromParent();
    // Called last, from a local copy, when the ad has already left the scene, so the callback may
    // show another one.
    if (done) done(watched);
}

void DesktopVideoAd::onExit() {
    engine::Node::onExit();
    // Gone with its scene before the end: that is a video not watched.
    if (!m_reported) {
        // Set before the callback runs, so nothing that the callback sets off can report a second
        // time.
        m_reported = true;
        Done done = std::move(m_done);
        if (done) done(false);
    }
}
