// Timeline animations, channels and key frames.
#include <tinyxml2.h>

#include <cstring>

#include "engine/base/Log.h"
#include "framework/animation/KelAnimation.h"
#include "framework/animation/KelAnimationManager.h"
#include "framework/animation/KelEasing.h"
#include "framework/animation/KelKeyFrameActions.h"
#include "framework/reader/KelReader.h"

namespace kel {

namespace {

// A character that is not a hex digit counts as 0, so a mistyped colour still gives a colour
// instead of an error.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Reads p[0] and p[1] with no check for the end of the text, so the caller must know that both
// exist; colorOf makes sure by testing the length first. "1f" gives 1 * 16 + 15 = 31.
uint8_t hexPair(const char* p) {
    return uint8_t(hexDigit(p[0]) * 16 + hexDigit(p[1]));
}

// Layout colour text: #RRGGBB, or #AARRGGBB whose alpha a tint does not use; anything else is white.
engine::Color3B colorOf(const char* text) {
    // Null text gets length 0 and so ends up white. Only the length picks the format; the first
    // character is skipped without being looked at.
    const size_t n = text ? std::strlen(text) : 0;
    // "#FF8000" has 7 characters and gives 255, 128, 0.
    if (n == 7) return engine::Color3B(hexPair(text + 1), hexPair(text + 3), hexPair(text + 5));
    // Starts at offset 3 to step over the alpha pair: "#80FF8000" gives the same 255, 128, 0.
    if (n == 9) return engine::Color3B(hexPair(text + 3), hexPair(text + 5), hexPair(text + 7));
    return engine::Color3B(255, 255, 255);
}

// An attribute that is present but does not read as a number counts as 0; an absent one gives `absent`.
float floatOr(const XMLElement* element, const char* name, float absent) {
    const XMLAttribute* a = element->FindAttribute(name);
    return a ? floatValue(a) : absent;
}

// The rule of floatOr for integers: `absent` is used only when the attribute is missing, not when
// its text is bad.
int intOr(const XMLElement* element, const char* name, int absent) {
    const XMLAttribute* a = element->FindAttribute(name);
    return a ? intValue(a) : absent;
}

// The null test is needed because a std::string must not be built from a null pointer; a missing
// attribute reads as empty text.
std::string textOf(const XMLElement* element, const char* name) {
    const char* v = element->Attribute(name);
    return v ? std::string(v) : std::string();
}

// Key-frame positions are converted as node positions are, against the animated node's parent (the
// window when it has none).
ActionMoveFrame* makeMoveFrame(engine::Node* node, const XMLElement* element) {
    engine::Ref* reference = node ? node->getParent() : nullptr;
    auto* f = ActionMoveFrame::create();
    // A missing coordinate enters the conversion as 0 and is still converted, so inside a channel
    // a frame may give just one of the two.
    f->position.x = getPositionXValue(reference, node, element, floatAttribute(element, "positionX"));
    f->position.y = getPositionYValue(reference, node, element, floatAttribute(element, "positionY"));
    return f;
}

ActionScaleFrame* makeScaleFrame(const XMLElement* element) {
    auto* f = ActionScaleFrame::create();
    // A missing factor leaves that axis at its natural size, while one that is present but not a
    // number becomes 0.
    f->scaleX = floatOr(element, "scaleX", 1.0f);
    f->scaleY = floatOr(element, "scaleY", 1.0f);
    return f;
}

ActionRotationFrame* makeRotationFrame(const XMLElement* element) {
    auto* f = ActionRotationFrame::create();
    f->rotation = floatAttribute(element, "rotation");
    return f;
}

ActionFadeFrame* makeFadeFrame(const XMLElement* element) {
    auto* f = ActionFadeFrame::create();
    // Missing opacity means fully opaque. This default matters only for frames inside a channel,
    // since parseKeyFrame asks for the attribute before making a frame directly under an
    // animation.
    f->opacity = floatOr(element, "opacity", 255.0f);
    return f;
}

ActionTintFrame* makeTintFrame(const XMLElement* element) {
    auto* f = ActionTintFrame::create();
    // With no "color" the null goes to colorOf, which answers white.
    f->color = colorOf(element->Attribute("color"));
    return f;
}

SpriteNodeFrame* makeSpriteFrame(const XMLElement* element) {
    const char* texture = element->Attribute("texture");
    // A frame without a texture is dropped: the null makes parseKeyFrame add nothing to the
    // channel.
    if (!texture) {
        engine::log("Can't find resource %s", "");
        return nullptr;
    }
    auto* f = SpriteNodeFrame::create();
    f->name = texture;
    return f;
}

EffectFrame* makeEffectFrame(const XMLElement* element) {
    const char* effect = element->Attribute("effect");
    if (!effect) return nullptr;
    auto* f = EffectFrame::create();
    f->effect = effect;
    return f;
}

MusicFrame* makeMusicFrame(const XMLElement* element) {
    const char* music = element->Attribute("music");
    if (!music) return nullptr;
    auto* f = MusicFrame::create();
    f->music = music;
    f->duration = intAttribute(element, "duration");
    return f;
}

// `withArgument` tells the two callers apart: a frame in a "Callback" channel passes its
// "callbackArg" on, one directly under an animation always gets an empty argument.
CallbackFrame* makeCallbackFrame(KelAnimationManager* manager, const XMLElement* element, bool withArgument) {
    const char* callback = element->Attribute("callback");
    if (!callback) return nullptr;
    const std::string argument = withArgument ? textOf(element, "callbackArg") : std::string();
    return CallbackFrame::create(CallbackAction::create(manager, callback, argument));
}

VisibleFrame* makeVisibleFrame(const XMLElement* element) {
    auto* f = VisibleFrame::create();
    f->visible = element->BoolAttribute("visible");
    return f;
}

ZOrderFrame* makeZOrderFrame(const XMLElement* element) {
    auto* f = ZOrderFrame::create();
    f->zorder = intAttribute(element, "zorder");
    return f;
}

// The key frame a "KeyFrame" element makes inside a channel of `type`; null for types without frames.
KelKeyFrame* makeChannelFrame(KelAnimationManager* manager, const std::string& type, engine::Node* node,
                              const XMLElement* element) {
    // The comparison is exact and case-sensitive, so a type in another spelling falls through to
    // the null at the end.
    const char* t = type.c_str();
    if (is(t, "Position") || is(t, "MoveBy") || is(t, "MoveTo") || is(t, "BezierTo") || is(t, "BezierBy") ||
        is(t, "SplineTo") || is(t, "SplineBy"))
        return makeMoveFrame(node, element);
    if (is(t, "Scale") || is(t, "ScaleBy") || is(t, "ScaleTo")) return makeScaleFrame(element);
    if (is(t, "Rotation") || is(t, "RotationBy") || is(t, "RotationTo")) return makeRotationFrame(element);
    if (is(t, "Opacity")) return makeFadeFrame(element);
    if (is(t, "Color")) return makeTintFrame(element);
    if (is(t, "Sprite")) return makeSpriteFrame(element);
    if (is(t, "Effect")) return makeEffectFrame(element);
    if (is(t, "Music")) return makeMusicFrame(element);
    if (is(t, "Callback")) return makeCallbackFrame(manager, element, true);
    if (is(t, "Visible")) return makeVisibleFrame(element);
    if (is(t, "Flip")) {
        auto* f = FlipFrame::create();
        f->flipX = element->BoolAttribute("flipX");
        f->flipY = element->BoolAttribute("flipY");
        return f;
    }
    if (is(t, "ZOrder")) return makeZOrderFrame(element);
    if (is(t, "Progress")) {
        auto* f = ProgressFrame::create();
        f->percent = floatAttribute(element, "percent");
        return f;
    }
    return nullptr;
}

// "index" and "easing", read by every key frame.
void readFrameTiming(KelKeyFrame* frame, const XMLElement* element) {
    // -1 marks a frame whose element gave no index; an index that is present but not a number
    // reads as 0 instead.
    frame->frameIndex = intOr(element, "index", -1);
    frame->easingType = geteasingType(element->Attribute("easing"));
}

}  // namespace

// Fills the animation from its attributes in one pass, ignoring names it does not know. Child
// elements are not read here: parseChannel and parseKeyFrame later receive the returned object as
// their parent and add to it.
engine::Ref* KelReader::parseAnimation(engine::Ref* parent, const XMLElement* element) {
    KelAnimation* animation = KelAnimation::create();
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (is(name, "name")) {
            animation->setName(a->Value());
            // The name table holds weak references, so recording the animation does not keep it
            // alive, and a later object with the same name takes the entry over.
            recordName(a->Value(), animation);
        } else if (is(name, "tag")) {
            animation->setActionTag(intValue(a));
            recordTag(intValue(a), animation);
        } else if (is(name, "unitTime")) {
            animation->setUnitTime(floatValue(a));
        } else if (is(name, "loop")) {
            animation->setLoop(intValue(a));
        } else if (is(name, "auto")) {
            animation->setAuto(boolValue(a));
        } else if (is(name, "next")) {
            animation->setNext(a->Value());
        } else if (is(name, "delay")) {
            animation->setDelay(floatValue(a));
        } else if (is(name, "duration")) {
            animation->setDuration(floatValue(a));
        }
    }
    // The node has to be set before any child is read, because parseChannel copies it into the
    // channel and parseKeyFrame converts positions against its parent.
    if (engine::Node* node = asNode(parent)) animation->setObject(node);
    m_animationManager->addAnimation(animation);
    return animation;
}

// Makes a channel only under an animation; under any other parent it returns null and creates
// nothing.
engine::Ref* KelReader::parseChannel(engine::Ref* parent, const XMLElement* element) {
    auto* animation = dynamic_cast<KelAnimation*>(parent);
    if (!animation) return nullptr;
    KelChannel* channel = KelChannel::create();
    channel->node = animation->getActionNode();
    animation->addChannel(channel);
    // Loop and unit time fall back to the animation's own values. With unitTime 0.1 on the
    // animation, a channel without the attribute gets 0.1 and one with "0.5" gets 0.5. Presence
    // decides, so text that is not a number gives 0 and not the inherited value.
    channel->loop = element->Attribute("loop") ? intAttribute(element, "loop") : animation->getLoop();
    channel->unitTime =
        element->Attribute("unitTime") ? floatAttribute(element, "unitTime") : animation->getUnitTime();
    // Unlike loop and unit time, the delay is not inherited: a missing one is 0.
    channel->delay = floatAttribute(element, "delay");
    // The type decides which attributes parseKeyFrame reads for the frames in this channel.
    channel->type = textOf(element, "type");
    return channel;
}

// Works in two forms. Under a channel, the channel's type selects the single frame to make; under
// an animation, the attributes present select the frames, and one element can feed several
// channels. Any other parent gives null.
engine::Ref* KelReader::parseKeyFrame(engine::Ref* parent, const XMLElement* element) {
    KelAnimationManager* manager = m_animationManager.get();
    if (auto* channel = dynamic_cast<KelChannel*>(parent)) {
        KelKeyFrame* frame = makeChannelFrame(manager, channel->type, channel->node.get(), element);
        if (!frame) return nullptr;
        readFrameTiming(frame, element);
        channel->addFrame(frame);
        return frame;
    }
    auto* animation = dynamic_cast<KelAnimation*>(parent);
    if (!animation) return nullptr;
    // One frame per property present, each in the animation's channel of that kind.
    engine::Node* node = animation->getActionNode();
    KelKeyFrame* last = nullptr;
    // Each frame reads index and easing from the same element, so all frames made from it share
    // their timing. The null test comes before getOrCreateChannel, so a dropped frame does not
    // leave an empty channel behind.
    auto add = [&](KelKeyFrame* frame, const char* type) {
        if (!frame) return;
        readFrameTiming(frame, element);
        animation->getOrCreateChannel(type)->addFrame(frame);
        last = frame;
    };
    // Both coordinates are required here, as are both factors for scale below; an element with
    // only one of the pair makes no such frame.
    if (element->Attribute("positionX") && element->Attribute("positionY"))
        add(makeMoveFrame(node, element), "MoveTo");
    if (element->Attribute("scaleX") && element->Attribute("scaleY")) add(makeScaleFrame(element), "Scale");
    // Tests presence, not value: rotation="0" still makes a frame.
    if (element->Attribute("rotation")) add(makeRotationFrame(element), "Rotation");
    if (element->Attribute("opacity")) add(makeFadeFrame(element), "Opacity");
    if (element->Attribute("color")) add(makeTintFrame(element), "Color");
    if (element->Attribute("texture")) add(makeSpriteFrame(element), "Sprite");
    if (element->Attribute("effect")) add(makeEffectFrame(element), "Effect");
    if (element->Attribute("music")) add(makeMusicFrame(element), "Music");
    if (element->Attribute("callback")) add(makeCallbackFrame(manager, element, false), "Callback");
    if (element->Attribute("visible")) add(makeVisibleFrame(element), "Visible");
    if (element->Attribute("zorder")) add(makeZOrderFrame(element), "ZOrder");
    // Only the frame added last is returned, or null when there was none. An element with rotation
    // and opacity returns the opacity frame; the rotation frame is reached through its channel.
    return last;
}

}  // namespace kel
