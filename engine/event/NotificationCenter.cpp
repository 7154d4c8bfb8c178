/*
 * Keeps a list of observers and calls those registered under a posted name. Each record is shared
 * between the list and the snapshots of running deliveries, so removal does two things: it sets
 * the record's flag, which running deliveries check, and takes the record off the list, which
 * later posts read. There is no locking, so calls must not overlap between threads.
 */
#include "engine/event/NotificationCenter.h"

#include <algorithm>

#include "engine/base/Ref.h"

namespace engine {

// Never deleted, so it can still be used while other static objects are destroyed at exit.
NotificationCenter* NotificationCenter::getInstance() {
    static NotificationCenter* instance = new NotificationCenter();
    return instance;
}

void NotificationCenter::addObserver(const void* target, Callback callback, const std::string& name) {
    // An empty callback is dropped here, so delivery can call without testing. Uniqueness also
    // lets removeObserver() stop at its first match.
    if (!callback || hasObserver(target, name)) return;
    auto o = std::make_shared<Observer>();
    o->target = target;
    o->callback = std::move(callback);
    o->name = name;
    m_observers.push_back(std::move(o));
}

void NotificationCenter::removeObserver(const void* target, const std::string& name) {
    for (auto it = m_observers.begin(); it != m_observers.end(); ++it) {
        if ((*it)->target == target && (*it)->name == name) {
            (*it)->removed = true;
            // Erasing invalidates the iterator, so the loop has to end here.
            m_observers.erase(it);
            return;
        }
    }
}

int NotificationCenter::removeAllObservers(const void* target) {
    int n = 0;
    for (auto& o : m_observers) {
        if (o->target == target) {
            o->removed = true;
            ++n;
        }
    }
    // Every record still on the list with the flag set was marked just above, since the other
    // removals erase theirs at once.
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                     [](const std::shared_ptr<Observer>& o) { return o->removed; }),
                      m_observers.end());
    return n;
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    // Snapshot, so callbacks may add and remove observers; the shared flags tell who was removed.
    std::vector<std::shared_ptr<Observer>> targets;
    for (auto& o : m_observers)
        if (o->name == name) targets.push_back(o);
    // With no observers the object is left alone, neither retained nor released.
    if (targets.empty()) return;
    if (object) object->retain();
    for (auto& o : targets)
        if (!o->removed) o->callback(object);
    if (object) object->release();
}

bool NotificationCenter::hasObserver(const void* target, const std::string& name) const {
    for (auto& o : m_observers)
        if (o->target == target && o->name == name) return true;
    return false;
}

size_t NotificationCenter::observerCount() const {
    return m_observers.size();
}

void NotificationCenter::removeAll() {
    // Flags first: clearing the list alone would not stop a delivery that holds its own snapshot.
    for (auto& o : m_observers)
        o->removed = true;
    m_observers.clear();
}

}  // namespace engine
