#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Ref;

// Named notifications. Delivery is synchronous, in registration order. Observers removed while a
// notification is delivered get nothing more from it; observers added meanwhile get the next one.
class NotificationCenter {
  public:
    using Callback = std::function<void(Ref* object)>;

    static NotificationCenter* getInstance();

    // A target observes a name once: a second add of the same target and name is ignored.
    void addObserver(const void* target, Callback callback, const std::string& name);
    template <typename T>
    void addObserver(T* target, void (T::*method)(Ref*), const std::string& name) {
        addObserver(
            static_cast<const void*>(target), [target, method](Ref* o) { (target->*method)(o); }, name);
    }
    void removeObserver(const void* target, const std::string& name);
    // The number of observers removed.
    int removeAllObservers(const void* target);
    // The object is kept alive for the whole delivery.
    void postNotification(const std::string& name, Ref* object = nullptr);

    bool hasObserver(const void* target, const std::string& name) const;
    size_t observerCount() const;
    void removeAll();  // tests

  private:
    NotificationCenter() = default;
    struct Observer {
        const void* target;
        Callback callback;
        std::string name;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Observer>> m_observers;
};

}  // namespace engine
