/*
 * Holds one counted reference to an object for as long as the pointer holds it. Copies add a
 * reference, moves carry the existing one over, and the destructor gives it back. Assignment from
 * a raw pointer or a copy goes through reset(), which fixes the order of the steps.
 */
#pragma once

#include <cstddef>
#include <utility>

namespace engine {

// Owning smart pointer for Ref-derived objects: retains on acquire, releases on drop.
template <typename T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* p) : m_ptr(p) {
        if (m_ptr) m_ptr->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.m_ptr) {}
    RefPtr(RefPtr&& o) noexcept : m_ptr(o.m_ptr) { o.m_ptr = nullptr; }
    template <typename U>
    RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(const RefPtr& o) {
        reset(o.m_ptr);
        return *this;
    }
    RefPtr& operator=(RefPtr&& o) noexcept {
        // Without this check a self-move would release the object and then keep a stale pointer.
        if (this != &o) {
            reset();
            m_ptr = o.m_ptr;
            o.m_ptr = nullptr;
        }
        return *this;
    }
    RefPtr& operator=(T* p) {
        reset(p);
        return *this;
    }

    void reset(T* p = nullptr) {
        // Retaining first keeps an object with a single reference alive when it is reset to
        // itself. The member changes before the release, so a destructor that looks back here
        // finds the new value.
        if (p) p->retain();
        T* old = m_ptr;
        m_ptr = p;
        if (old) old->release();
    }
    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    bool operator==(const RefPtr& o) const { return m_ptr == o.m_ptr; }
    bool operator!=(const RefPtr& o) const { return m_ptr != o.m_ptr; }
    bool operator==(const T* p) const { return m_ptr == p; }
    bool operator!=(const T* p) const { return m_ptr != p; }

  private:
    T* m_ptr = nullptr;
};

// Adopts an object's creation reference without retaining again.
template <typename T>
RefPtr<T> adopt(T* p) {
    // The count goes from 1 to 2 and back to 1, leaving `r` as sole owner.
    RefPtr<T> r(p);
    if (p) p->release();
    return r;
}

}  // namespace engine
