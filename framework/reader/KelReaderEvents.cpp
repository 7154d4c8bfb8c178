// Event handlers and scripted actions.
#include <tinyxml2.h>

#include "framework/event/KelEventAction.h"
#include "framework/event/KelEventHandler.h"
#include "framework/reader/KelReader.h"

namespace kel {

namespace {

// An absent attribute reads as an empty string, because building a std::string from the null that
// Attribute returns would be undefined. Callers therefore can't tell absent from empty.
std::string textOf(const XMLElement* element, const char* name) {
    const char* v = element->Attribute(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

// The returned handler is what parseKeyboardEvent, parseAction and parseActionScene expect as
// their parent; given any other parent, they return null.
engine::Ref* KelReader::parseEventHandler(engine::Ref* parent, const XMLElement* element) {
    KelEventHandler* handler = KelEventHandler::create();
    handler->handleNodeEvent(parent, textOf(element, "event"));
    // Shorthand for a single action written on the handler element itself. The verb comes from
    // "action" here, but from "name" in parseAction.
    if (const char* verb = element->Attribute("action")) {
        KelEventAction* action = KelEventAction::create(
            verb, textOf(element, "target"), textOf(element, "params"), floatAttribute(element, "delay"));
        action->setReader(this);
        handler->addAction(action);
    }
    m_eventHandlers.emplace_back(handler);
    return handler;
}

// Configures the parent handler and returns that same handler, not a new object. Without both
// "name" and "keyCode" it is left untouched.
engine::Ref* KelReader::parseKeyboardEvent(engine::Ref* parent, const XMLElement* element) {
    auto* handler = dynamic_cast<KelEventHandler*>(parent);
    const char* name = element->Attribute("name");
    const char* key = element->Attribute("keyCode");
    if (!handler || !name || !key) return nullptr;
    handler->setEventName(name);
    handler->setKeyName(key);
    // Binds again to the target the handler already has, after the event name and key are set.
    handler->handleNodeEvent(handler->getTarget(), name);
    return handler;
}

// A missing "delay" gives 0, and a missing "target" or "params" an empty string; only the verb is
// required.
engine::Ref* KelReader::parseAction(engine::Ref* parent, const XMLElement* element) {
    auto* handler = dynamic_cast<KelEventHandler*>(parent);
    const char* verb = element->Attribute("name");
    if (!handler || !verb) return nullptr;
    KelEventAction* action = KelEventAction::create(
        verb, textOf(element, "target"), textOf(element, "params"), floatAttribute(element, "delay"));
    action->setReader(this);
    handler->addAction(action);
    return action;
}

engine::Ref* KelReader::parseActionScene(engine::Ref* parent, const XMLElement* element) {
    auto* handler = dynamic_cast<KelEventHandler*>(parent);
    const char* verb = element->Attribute("name");
    if (!handler || !verb) return nullptr;
    // Params are "<transition>" or "<transition> <duration text>"; without a transition the switch is
    // immediate and any duration is dropped.
    std::string params;
    if (const char* transition = element->Attribute("transition")) {
        params = transition;
        const char* duration = element->Attribute("duration");
        // The number is only tested; the text is passed on as written. "Fade" with "0.50" gives
        // "Fade 0.50", while "0", a negative or a non-number leaves just "Fade".
        if (duration && floatAttribute(element, "duration") > 0) params += std::string(" ") + duration;
    }
    KelEventAction* action =
        KelEventAction::create(verb, textOf(element, "target"), params, floatAttribute(element, "delay"));
    action->setReader(this);
    handler->addAction(action);
    return action;
}

}  // namespace kel
