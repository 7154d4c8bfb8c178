/*
 * Builds the listener kinds: each factory allocates one, stores the callback or name it was given,
 * and calls autorelease() before returning it, so callers don't delete the result.
 */
#include "engine/event/EventListener.h"

namespace engine {

// Defined out of line although it is defaulted, so the header only declares it.
EventListener::~EventListener() = default;

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
    l->autorelease();
    return l;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* l = new EventListenerTouchAllAtOnce();
    l->autorelease();
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new EventListenerKeyboard();
    l->autorelease();
    return l;
}

EventListenerAcceleration* EventListenerAcceleration::create(std::function<void(Acceleration*, Event*)> cb) {
    auto* l = new EventListenerAcceleration();
    l->onAccelerationEvent = std::move(cb);
    l->autorelease();
    return l;
}

// Name and callback are set before the listener is returned, so it can be registered as it comes.
EventListenerCustom* EventListenerCustom::create(const std::string& name,
                                                 std::function<void(EventCustom*)> cb) {
    auto* l = new EventListenerCustom();
    l->eventName = name;
    l->onCustomEvent = std::move(cb);
    l->autorelease();
    return l;
}

}  // namespace engine
