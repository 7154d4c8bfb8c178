#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Durable key/value settings: a write that returned survives the process dying right after it.
// Typed reads of a key stored as another type convert the stored text (see the implementation notes).
class UserDefault {
  public:
    static UserDefault* getInstance();
    // Re-opens the store at a file path (tests, or a new writable directory); "" = default path.
    static void setStorePath(const std::string& path);

    bool getBoolForKey(const char* key, bool defaultValue = false);
    int getIntegerForKey(const char* key, int defaultValue = 0);
    float getFloatForKey(const char* key, float defaultValue = 0);
    double getDoubleForKey(const char* key, double defaultValue = 0);
    std::string getStringForKey(const char* key, const std::string& defaultValue = "");

    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setFloatForKey(const char* key, float value);
    void setDoubleForKey(const char* key, double value);
    void setStringForKey(const char* key, const std::string& value);

    bool hasKey(const char* key);
    void deleteValueForKey(const char* key);
    void flush() {}
    // Changes whenever this process writes or removes a value or re-opens the store: a reader that keeps a
    // value it read (one read of the store costs a lock of its file, two system calls) reads again when the
    // revision it read at is no longer the current one.
    static uint64_t revision();

  private:
    UserDefault();
    struct Impl;
    Impl* m_impl;
};

}  // namespace engine
