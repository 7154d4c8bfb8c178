#pragma once

#include <cstddef>

namespace engine {

class Ref;

namespace detail {
// Shared by an object and the weak handles to it; the object clears `object` when it dies and the block
// lives on until the last handle lets go.
// Pooled like the objects themselves (see Ref::operator new): every named node a layout keeps a weak
// handle to makes one.
struct WeakControl {
    Ref* object;
    unsigned handles;
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
};
// Out of line so the compiler does not second-guess the shared count.
void dropWeakHandle(WeakControl* control);
}  // namespace detail

// Reference-counted base of every engine object. The count is 1 at construction; the object deletes
// itself when the count drops to 0.
class Ref {
  public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    void release();
    // Hands the creation reference to the current autorelease pool (released at the end of the frame).
    Ref* autorelease();
    unsigned getReferenceCount() const { return m_refCount; }

    // Reference-counted objects come from free lists kept by size on each thread: screens make and drop
    // thousands of nodes of a few sizes, and the general allocator's slow path for them was a large part
    // of building a screen. Large objects, and sanitizer builds (which must see every object's own
    // allocation), go to the global allocator.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

  protected:
    Ref();

  private:
    template <typename T>
    friend class WeakPtr;
    detail::WeakControl* weakControl();
    void clearWeakHandles();

    unsigned m_refCount = 1;
    detail::WeakControl* m_weak = nullptr;  // made on the first weak handle
};

// Releases its objects at the end of each frame (Director::mainLoop drains it).
class AutoreleasePool {
  public:
    static AutoreleasePool* getInstance();
    void addObject(Ref* object);
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const;

  private:
    struct Impl;
    AutoreleasePool();
    Impl* m_impl;
};

// Hands an object's creation reference to the release pool and returns it.
template <typename T>
T* autoreleased(T* object) {
    object->autorelease();
    return object;
}

// Constructs, initialises and autoreleases a T: the body of the plain `create()` factories. Null, with
// nothing leaked, when init() fails.
template <typename T>
T* createAutoreleased() {
    T* object = new T();
    if (!object->init()) {
        delete object;
        return nullptr;
    }
    return autoreleased(object);
}

template <typename T>
void safeRetain(T* p) {
    if (p) p->retain();
}
template <typename T>
void safeRelease(T*& p) {
    if (p) {
        p->release();
        p = nullptr;
    }
}

}  // namespace engine
