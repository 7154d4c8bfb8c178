/*
 * Implements reference counting, weak handles, the deferred release pool and the block recycling
 * beneath them. Freed objects and weak control blocks go onto a list for their size on the freeing
 * thread, and later allocations there take from it first. When a count reaches zero, the weak
 * handles are cleared, then the destructor runs and the block returns through operator delete. The
 * lists are per thread, but the counts and the AutoreleasePool are plain shared state without
 * locks.
 */
#include "engine/base/Ref.h"

#include <cassert>
#include <vector>

namespace engine {

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define KEL_REF_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEL_REF_POOL 0
#endif
#endif
#ifndef KEL_REF_POOL
#define KEL_REF_POOL 1
#endif

#if KEL_REF_POOL
constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 128;  // blocks up to 2 KB

// The link overlays the first bytes of a freed block, so the lists need no memory of their own.
struct FreeBlock {
    FreeBlock* next;
};

// Trivial thread-locals (no guard on each use); the drain below returns the blocks when the thread ends.
thread_local FreeBlock* t_free[kClasses];
thread_local bool t_drainArmed = false;
thread_local bool t_drained = false;

struct Drain {
    ~Drain() {
        for (FreeBlock*& head : t_free)
            while (head) {
                FreeBlock* b = head;
                head = b->next;
                ::operator delete(b);
            }
        t_drained = true;  // objects freed later on this thread (at exit) go straight back
    }
};

// The first use on a thread constructs the local Drain, which registers its destructor to run at
// thread exit.
void armDrain() {
    thread_local Drain drain;
    (void)drain;
    t_drainArmed = true;
}

// Rounds up to 16-byte units: 40 bytes gives (40 + 15) / 16 = 3, a 48-byte block. Pooled classes
// stay below kClasses, so the largest pooled request is 127 * 16 = 2032 bytes.
std::size_t sizeClass(std::size_t size) {
    return (size + kGranule - 1) / kGranule;
}
#endif

void* poolAllocate(std::size_t size) {
#if KEL_REF_POOL
    std::size_t c = sizeClass(size);
    if (c < kClasses) {
        if (FreeBlock* b = t_free[c]) {
            t_free[c] = b->next;
            return b;
        }
        const std::size_t bytes = c * kGranule;  // the whole class, so the block fits any size in it
        return ::operator new(bytes);
    }
#endif
    return ::operator new(size);
}

// The size must be the one given to poolAllocate, since it alone selects the list. For Ref
// subclasses the virtual destructor makes the compiler pass the size of the real type.
void poolFree(void* block, std::size_t size) {
#if KEL_REF_POOL
    std::size_t c = sizeClass(size);
    if (c < kClasses && !t_drained) {
        if (!t_drainArmed) armDrain();
        auto* b = static_cast<FreeBlock*>(block);
        b->next = t_free[c];
        t_free[c] = b;
        return;
    }
#else
    (void)size;
#endif
    ::operator delete(block);
}

}  // namespace

void* Ref::operator new(std::size_t size) {
    return poolAllocate(size);
}

void Ref::operator delete(void* block, std::size_t size) {
    poolFree(block, size);
}

void* detail::WeakControl::operator new(std::size_t size) {
    return poolAllocate(size);
}

void detail::WeakControl::operator delete(void* block, std::size_t size) {
    poolFree(block, size);
}

// While the object lives it still points to the block, so reaching zero handles is not enough to
// delete it.
void detail::dropWeakHandle(WeakControl* control) {
    if (--control->handles == 0 && !control->object) delete control;
}

Ref::Ref() = default;

Ref::~Ref() {
    clearWeakHandles();
}

// The block starts with zero handles; the caller must count its own.
detail::WeakControl* Ref::weakControl() {
    if (!m_weak) m_weak = new detail::WeakControl{this, 0};
    return m_weak;
}

// With handles left, the last dropWeakHandle deletes the block. Nulling m_weak makes a second call
// harmless: release() calls this first and the destructor again, which also covers objects deleted
// directly.
void Ref::clearWeakHandles() {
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

// No retain happens here: the pool's later release() uses up a reference the caller already holds,
// so each call needs one to give away.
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

// The pool is never deleted, so it stays usable while static objects are destroyed at exit.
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
        m_impl->draining.swap(m_impl->objects);
        for (Ref* obj : m_impl->draining)
            obj->release();
        m_impl->draining.clear();
    }
}

// Sees objects waiting in the current list, not those already moved to the list being drained.
bool AutoreleasePool::contains(const Ref* object) const {
    for (Ref* obj : m_impl->objects)
        if (obj == object) return true;
    return false;
}

size_t AutoreleasePool::size() const {
    return m_impl->objects.size();
}

}  // namespace engine
