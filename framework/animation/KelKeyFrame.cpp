/*
 * Turns key-frame values into engine actions, with one class for each kind of key frame. Value
 * frames (move, scale, rotation, fade, tint) build a tween over the given duration and pass it
 * through getEasingAction(); most side-effect frames spend that duration waiting and act at its
 * end. The three-argument getAction() also knows the previous frame: the base class forwards it to
 * the two-argument form, while rotation and progress override it because their step depends on the
 * previous value. The create() methods return autoreleased frames, so a caller must retain what it
 * keeps.
 */
#include "framework/animation/KelKeyFrame.h"

#include "engine/action/ActionAppearance.h"
#include "engine/action/ActionComposite.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionProgress.h"
#include "engine/action/ActionTransform.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "framework/animation/KelEasing.h"
#include "framework/animation/KelKeyFrameActions.h"

namespace kel {

namespace {

using engine::autoreleased;

// Waits `d`, then runs `action`.
engine::FiniteTimeAction* afterWait(float d, engine::FiniteTimeAction* action) {
    // The wait comes first, so the effect falls at the end of the step, on the frame it is pinned
    // to.
    return engine::Sequence::create(engine::DelayTime::create(d), action);
}

std::string formatFloat(float v) {
    // %g keeps six significant digits and drops trailing zeros: 1.50 gives 1.5 and 1234567 gives
    // 1.23457e+06.
    return engine::stringFormat("%g", double(v));
}

}  // namespace

// ---- KelKeyFrame ----

KelKeyFrame* KelKeyFrame::create() {
    return autoreleased(new KelKeyFrame());
}

KelKeyFrame::~KelKeyFrame() = default;

engine::FiniteTimeAction* KelKeyFrame::getAction(const std::string&, float) {
    // Reached when a subclass does not override the two-argument form. ProgressFrame is one: it
    // builds its action only in the three-argument form.
    engine::log("Need a definition of <getAction> for KelKeyFrame");
    return nullptr;
}

engine::FiniteTimeAction* KelKeyFrame::getAction(const std::string& type, float duration, KelKeyFrame*) {
    // A virtual call, so it lands in the subclass's two-argument override; kinds that do not need
    // the previous frame implement only that one.
    return getAction(type, duration);
}

engine::FiniteTimeAction* KelKeyFrame::getEasingAction(engine::FiniteTimeAction* action) {
    return applyEasing(easingType, action);
}

// ---- value frames (eased) ----

ActionMoveFrame* ActionMoveFrame::create() {
    return autoreleased(new ActionMoveFrame());
}

engine::FiniteTimeAction* ActionMoveFrame::getAction(const std::string& type, float duration) {
    // Only the exact type "MoveBy" reads position as an offset. For a node at (50, 0) and position
    // (10, 0), MoveBy ends at (60, 0) and any other type at (10, 0).
    if (type == "MoveBy") return getEasingAction(engine::MoveBy::create(duration, position));
    return getEasingAction(engine::MoveTo::create(duration, position));
}

std::string ActionMoveFrame::getValueText() const {
    return formatFloat(position.x) + "," + formatFloat(position.y);
}

ActionScaleFrame* ActionScaleFrame::create() {
    return autoreleased(new ActionScaleFrame());
}

engine::FiniteTimeAction* ActionScaleFrame::getAction(const std::string&, float duration) {
    return getEasingAction(engine::ScaleTo::create(duration, scaleX, scaleY));
}

std::string ActionScaleFrame::getValueText() const {
    return formatFloat(scaleX) + "," + formatFloat(scaleY);
}

ActionRotationFrame* ActionRotationFrame::create() {
    return autoreleased(new ActionRotationFrame());
}

engine::FiniteTimeAction* ActionRotationFrame::getAction(const std::string&, float duration) {
    return getEasingAction(engine::RotateTo::create(duration, rotation));
}

engine::FiniteTimeAction* ActionRotationFrame::getAction(const std::string& type, float duration,
                                                         KelKeyFrame* previous) {
    auto* prev = dynamic_cast<ActionRotationFrame*>(previous);
    if (!prev) return getAction(type, duration);
    // The signed difference fixes both size and direction of the turn: 350 after 10 turns by 340,
    // 10 after 350 by -340. It is added to the angle the node has when the step starts, so the end
    // angle equals rotation only if the node was at the previous frame's angle.
    return getEasingAction(engine::RotateBy::create(duration, rotation - prev->rotation));
}

std::string ActionRotationFrame::getValueText() const {
    return formatFloat(rotation);
}

ActionFadeFrame* ActionFadeFrame::create() {
    return autoreleased(new ActionFadeFrame());
}

// The cast to int drops the fraction first, so 127.9 fades to 127.
engine::FiniteTimeAction* ActionFadeFrame::getAction(const std::string&, float duration) {
    // Truncated to a byte the way node opacities are (300 gives 44).
    auto value = static_cast<uint8_t>(static_cast<unsigned>(static_cast<int>(opacity)));
    return getEasingAction(engine::FadeTo::create(duration, value));
}

std::string ActionFadeFrame::getValueText() const {
    return formatFloat(opacity);
}

ActionTintFrame* ActionTintFrame::create() {
    return autoreleased(new ActionTintFrame());
}

engine::FiniteTimeAction* ActionTintFrame::getAction(const std::string&, float duration) {
    return getEasingAction(engine::TintTo::create(duration, color));
}

std::string ActionTintFrame::getValueText() const {
    // Two upper-case hex digits per component: (255, 128, 0) gives #FF8000.
    return engine::stringFormat("#%02X%02X%02X", color.r, color.g, color.b);
}

// ---- sprite images ----

SpriteNodeFrame* SpriteNodeFrame::create() {
    return autoreleased(new SpriteNodeFrame());
}

// Returns null without the base class's log line, since a single image has no action of its own.
engine::FiniteTimeAction* SpriteNodeFrame::getAction(const std::string&, float) {
    return nullptr;
}

engine::SpriteFrame* SpriteNodeFrame::getSpriteFrame(const std::string& name) {
    auto* cache = engine::SpriteFrameCache::getInstance();
    const size_t sheetEnd = name.find(".plist/");
    if (sheetEnd != std::string::npos && sheetEnd > 0) {
        // For "ui/a.plist/b.png" the match is at 4: adding 6 keeps the extension and gives the
        // sheet "ui/a.plist", adding 7 also skips the slash and leaves the frame "b.png". The
        // sheet must be added before its frame is looked up.
        const std::string sheet = name.substr(0, sheetEnd + 6);
        cache->addSpriteFramesWithFile(sheet);
        return cache->getSpriteFrameByName(name.substr(sheetEnd + 7));
    }
    // The cache is asked first, so a loaded sheet frame wins over an image file of the same name.
    if (engine::SpriteFrame* frame = cache->getSpriteFrameByName(name)) return frame;
    return engine::SpriteFrame::create(name);
}

// ---- timed side effects (not eased) ----

EffectFrame* EffectFrame::create() {
    return autoreleased(new EffectFrame());
}

engine::FiniteTimeAction* EffectFrame::getAction(const std::string&, float duration) {
    // The lambda captures a copy of the name instead of this, so the action does not depend on the
    // key frame staying alive, and later changes to effect do not reach it.
    std::string file = effect;
    return afterWait(duration, engine::CallFunc::create([file] {
                         engine::SimpleAudioEngine::getInstance()->playEffect(file, false);
                     }));
}

MusicFrame* MusicFrame::create() {
    return autoreleased(new MusicFrame());
}

// The parameter is d because the member duration is needed too: d is the wait before the music,
// duration the hold after its start. With d = 0.5 and duration = 3 the step lasts 3.5 seconds.
engine::FiniteTimeAction* MusicFrame::getAction(const std::string&, float d) {
    engine::log("create music %s %f %d", music.c_str(), double(d), duration);
    std::string file = music;
    auto* play = engine::CallFunc::create([file] {
        engine::log("play %s ", file.c_str());
        engine::SimpleAudioEngine::getInstance()->playBackgroundMusic(file, false);
    });
    return engine::Sequence::create(engine::DelayTime::create(d), play,
                                    engine::DelayTime::create(float(duration)));
}

std::string MusicFrame::getValueText() const {
    return music + "," + std::to_string(duration);
}

CallbackFrame* CallbackFrame::create(CallbackAction* action) {
    auto* f = new CallbackFrame();
    f->callbackAction = action;
    return autoreleased(f);
}

engine::FiniteTimeAction* CallbackFrame::getAction(const std::string&, float duration) {
    if (!callbackAction) return nullptr;
    // A clone for each call keeps callbackAction as a template, so several sequences built from
    // this frame do not share one action object.
    return afterWait(duration, callbackAction->clone());
}

std::string CallbackFrame::getValueText() const {
    if (!callbackAction) return "";
    return callbackAction->getCallbackName() + "," + callbackAction->getCallbackArgument();
}

VisibleFrame* VisibleFrame::create() {
    return autoreleased(new VisibleFrame());
}

engine::FiniteTimeAction* VisibleFrame::getAction(const std::string&, float duration) {
    // The casts give both branches a common type; the conditional operator cannot find one for a
    // Show and a Hide pointer.
    engine::FiniteTimeAction* change = visible
                                           ? static_cast<engine::FiniteTimeAction*>(engine::Show::create())
                                           : static_cast<engine::FiniteTimeAction*>(engine::Hide::create());
    return afterWait(duration, change);
}

ZOrderFrame* ZOrderFrame::create() {
    return autoreleased(new ZOrderFrame());
}

engine::FiniteTimeAction* ZOrderFrame::getAction(const std::string&, float duration) {
    // Needs no afterWait(): ZOrderAction carries the duration itself and acts at its end.
    return ZOrderAction::create(duration, zorder);
}

std::string ZOrderFrame::getValueText() const {
    return std::to_string(zorder);
}

FlipFrame* FlipFrame::create() {
    return autoreleased(new FlipFrame());
}

engine::FiniteTimeAction* FlipFrame::getAction(const std::string&, float duration) {
    // Both axes are set each time, so a false value also clears a flip made by an earlier frame.
    return engine::Sequence::create(engine::DelayTime::create(duration), engine::FlipX::create(flipX),
                                    engine::FlipY::create(flipY));
}

std::string FlipFrame::getValueText() const {
    return std::string(flipX ? "true" : "false") + "," + (flipY ? "true" : "false");
}

ProgressFrame* ProgressFrame::create() {
    return autoreleased(new ProgressFrame());
}

engine::FiniteTimeAction* ProgressFrame::getAction(const std::string&, float duration,
                                                   KelKeyFrame* previous) {
    auto* prev = dynamic_cast<ProgressFrame*>(previous);
    // The start comes from the key frames, not from the node's current percent. A frame of 30
    // after one of 80 runs backwards from 80 to 30.
    return engine::ProgressFromTo::create(duration, prev ? prev->percent : 0.0f, percent);
}

std::string ProgressFrame::getValueText() const {
    return formatFloat(percent);
}

}  // namespace kel
