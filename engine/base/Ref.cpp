/*
 * Implements shared ownership by counting, weak handles and deferred release. An object starts
 * with one reference, and autorelease() leaves that reference to the pool, whose clear() later
 * drops it. Weak handles look through a separate control block, which outlives the object for as
 * long as handles remain.
 */
#include "engine/base/Ref.h"

#include <cassert>
#include <vector>

namespace engine {

void detail::dropWeakHandle(WeakControl* control) {
    // Whichever goes last frees the block: the final handle here, or the object in
    // clearWeakHandles().
    if (--control->handles == 0 && !control->object) delete control;
}

Ref::Ref() = default;

Ref::~Ref() {
    clearWeakHandles();
}

detail::WeakControl* Ref::weakControl() {
    // Starts at zero handles because the caller adds its own.
    if (!m_weak) m_weak = new detail::WeakControl{this, 0};
    return m_weak;
}

void Ref::clearWeakHandles() {
    // Runs twice for a released object, from release() and then from the destructor; the null
    // check makes the second a no-op.
    if (!m_weak) return;
    m_weak->object = nullptr;
    if (m_weak->handles == 0) delete m_weak;
    m_weak = nullptr;
}

void Ref::retain() {
    assert(m_refCount > 0);
    ++m_refCount;
}

void Ref::release() {
    assert(m_refCount > 0);
    if (--m_refCount == 0) {
        // Handles go dark before any destructor runs, so nothing reaches a half-destroyed object.
        clearWeakHandles();
        delete this;
    }
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance()->addObject(this);
    return this;
}

struct AutoreleasePool::Impl {
    std::vector<Ref*> objects;
    std::vector<Ref*> draining;
};

AutoreleasePool::AutoreleasePool() : m_impl(new Impl) {
    m_impl->objects.reserve(256);
}

AutoreleasePool* AutoreleasePool::getInstance() {
    static AutoreleasePool* pool = new AutoreleasePool();
    return pool;
}

void AutoreleasePool::addObject(Ref* object) {
    m_impl->objects.push_back(object);
}

void AutoreleasePool::clear() {
    // Objects released here may autorelease others; those go to the next drain's list.
    while (!m_impl->objects.empty()) {
        // Swapping keeps the loop's vector fixed while a destructor calls addObject(), which would
        // otherwise invalidate the iteration.
        m_impl->draining.swap(m_impl->objects);
        for (Ref* obj : m_impl->draining)
            obj->release();
        m_impl->draining.clear();
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    for (Ref* obj : m_impl->objects)
        if (obj == object) return true;
    return false;
}

size_t AutoreleasePool::size() const {
    return m_impl->objects.size();
}

}  // namespace engine
