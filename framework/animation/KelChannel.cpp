/*
 * Turns a channel's key frames into one engine action. The channel type selects a builder: Sprite,
 * Bezier and Spline types merge their frames into a single action, while any other type chains one
 * action per frame. getActions then wraps the result, first in the repetition and then in the
 * delay. Key frame indices become seconds through unitTime, and a null result means the channel
 * has nothing to play.
 */
#include "framework/animation/KelChannel.h"

#include "engine/action/ActionAnimate.h"
#include "engine/action/ActionComposite.h"
#include "engine/action/ActionPath.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/base/Log.h"
#include "framework/animation/KelKeyFrameActions.h"

namespace kel {

namespace {
// A loop of -1 is therefore a finite repetition, so the action still has a duration and an end.
constexpr unsigned kForeverLoops = 10000;
}

KelChannel* KelChannel::create() {
    auto* c = new KelChannel();
    c->autorelease();
    return c;
}

KelChannel::~KelChannel() = default;

void KelChannel::addFrame(KelKeyFrame* frame) {
    if (!frame) return;
    // A frame without an index takes its position in the list: the third one added gets 2.
    if (frame->frameIndex < 0) frame->frameIndex = int(m_frames.size());
    m_frames.emplace_back(frame);
}

engine::FiniteTimeAction* KelChannel::getActions() {
    engine::FiniteTimeAction* action = nullptr;
    if (type == "Sprite")
        action = buildSprite();
    else if (type == "BezierTo" || type == "BezierBy")
        action = buildBezier();
    else if (type == "SplineTo" || type == "SplineBy")
        action = buildSpline();
    else
        action = buildNormal();
    // KelAnimation::createActions logs a null and leaves the channel out of its group.
    if (!action) return nullptr;
    // A repetition that takes no time (every key frame at index 0) plays once: repeated, all its
    // repetitions would run within one frame (10,000 of them for a loop of -1).
    if (action->getDuration() <= 0) {
        if (loop > 1 || loop == -1) engine::log("channel %s takes no time, played once", type.c_str());
    } else if (loop > 1)
        action = engine::Repeat::create(action, unsigned(loop));
    else if (loop == -1)
        action = engine::Repeat::create(action, kForeverLoops);
    // Added outside the repetition, so the delay passes once, whereas a builder's leading wait
    // recurs in each round.
    if (delay > 0) action = engine::Sequence::create(engine::DelayTime::create(delay), action);
    return action;
}

// Covers the time before a first key frame that does not sit at index 0: 3 frames at a unit time
// of 0.1 wait 0.3 seconds. A null action passes through, so callers need not check.
engine::FiniteTimeAction* KelChannel::withLeadingWait(int frames, engine::FiniteTimeAction* action) const {
    if (!action || frames <= 0) return action;
    return engine::Sequence::create(engine::DelayTime::create(float(frames) * unitTime), action);
}

engine::FiniteTimeAction* KelChannel::buildNormal() {
    std::vector<engine::FiniteTimeAction*> steps;
    steps.reserve(m_frames.size() + 1);
    KelKeyFrame* previous = nullptr;
    for (const auto& frame : m_frames) {
        const int from = previous ? previous->frameIndex : 0;
        // Each step lasts from the previous key frame to its own, the first counting from index 0.
        // Indices 0, 5 and 8 at a unit time of 0.1 give 0, 0.5 and 0.3 seconds, so no separate
        // leading wait is needed.
        const float d = float(frame->frameIndex - from) * unitTime;
        engine::FiniteTimeAction* step = frame->getAction(type, d, previous);
        if (step)
            steps.push_back(step);
        else
            engine::log("Invalid key from %s ", type.c_str());
        previous = frame.get();
    }
    // Closes every round of a repeated channel, and keeps the sequence from being empty when no
    // key frame gave a step.
    steps.push_back(ChannelEndAction::create(this));
    engine::log("cSequenceArray action size %d", int(steps.size()));
    return engine::Sequence::create(steps);
}

engine::FiniteTimeAction* KelChannel::buildSpline() {
    if (m_frames.empty()) return nullptr;
    std::vector<engine::Vec2> points;
    points.reserve(m_frames.size());
    for (const auto& frame : m_frames) {
        auto* move = dynamic_cast<ActionMoveFrame*>(frame.get());
        // A frame of another kind still contributes a point, at (0, 0), so the point count equals
        // the frame count.
        points.push_back(move ? move->position : engine::Vec2());
    }
    const int first = m_frames.front()->frameIndex;
    // Only the first and last indices set the time; those in between do not affect the duration.
    const float d = float(m_frames.back()->frameIndex - first) * unitTime;
    engine::FiniteTimeAction* spline = nullptr;
    if (type == "SplineBy")
        spline = engine::CardinalSplineBy::create(d, points, 0);
    else
        spline = engine::CardinalSplineTo::create(d, points, 0);
    // The easing comes from the last key frame and is handed the wait and the curve together.
    return m_frames.back()->getEasingAction(withLeadingWait(first, spline));
}

engine::FiniteTimeAction* KelChannel::buildBezier() {
    // Two control points and an end point: frames between the second and the last do not count.
    if (m_frames.size() < 3) return nullptr;
    auto positionOf = [](KelKeyFrame* f) {
        auto* move = dynamic_cast<ActionMoveFrame*>(f);
        return move ? move->position : engine::Vec2();
    };
    engine::BezierConfig config;
    config.controlPoint1 = positionOf(m_frames[0].get());
    config.controlPoint2 = positionOf(m_frames[1].get());
    config.endPosition = positionOf(m_frames.back().get());
    const int first = m_frames.front()->frameIndex;
    const float d = float(m_frames.back()->frameIndex - first) * unitTime;
    engine::FiniteTimeAction* bezier = engine::BezierTo::create(d, config);
    return m_frames.back()->getEasingAction(withLeadingWait(first, bezier));
}

engine::FiniteTimeAction* KelChannel::buildSprite() {
    std::vector<engine::RefPtr<engine::Ref>> images;
    for (const auto& frame : m_frames) {
        auto* image = dynamic_cast<SpriteNodeFrame*>(frame.get());
        if (!image) continue;
        // Names that give no sprite frame are dropped, which leaves fewer images to show.
        if (engine::SpriteFrame* sf = SpriteNodeFrame::getSpriteFrame(image->name)) images.emplace_back(sf);
    }
    if (images.empty()) return nullptr;
    // Only the first index matters here, as the images follow one another at unitTime. At least
    // one image was found, so front() exists.
    return withLeadingWait(m_frames.front()->frameIndex, engine::Animate::create(images, unitTime, 1));
}

}  // namespace kel
