#pragma once

#include <cstddef>
#include <utility>

#include "engine/base/Ref.h"

namespace engine {

// A handle that does not own its object and reads null once the object is gone. Tables that must not
// keep objects alive (a layout's names and tags, a handler's node, a request's owner) hold these and
// ask get() before each use. Main thread only, like the objects themselves.
template <typename T>
class WeakPtr {
  public:
    WeakPtr() = default;
    WeakPtr(std::nullptr_t) {}
    WeakPtr(T* p) { attach(p); }
    WeakPtr(const WeakPtr& o) : m_control(o.m_control) {
        if (m_control) ++m_control->handles;
    }
    WeakPtr(WeakPtr&& o) noexcept : m_control(o.m_control) { o.m_control = nullptr; }
    ~WeakPtr() { detach(); }

    WeakPtr& operator=(const WeakPtr& o) {
        if (o.m_control) ++o.m_control->handles;
        detach();
        m_control = o.m_control;
        return *this;
    }
    WeakPtr& operator=(WeakPtr&& o) noexcept {
        if (this != &o) {
            detach();
            m_control = o.m_control;
            o.m_control = nullptr;
        }
        return *this;
    }
    WeakPtr& operator=(T* p) {
        detach();
        attach(p);
        return *this;
    }

    // The object, or null when it has been destroyed (or none was set).
    T* get() const { return m_control && m_control->object ? static_cast<T*>(m_control->object) : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // True when an object was set and has died since.
    bool expired() const { return m_control && !m_control->object; }
    void reset() { detach(); }

  private:
    void attach(T* p) {
        if (!p) return;
        m_control = static_cast<Ref*>(p)->weakControl();
        ++m_control->handles;
    }
    void detach() {
        detail::WeakControl* control = m_control;
        m_control = nullptr;
        if (control) detail::dropWeakHandle(control);
    }

    detail::WeakControl* m_control = nullptr;
};

}  // namespace engine
