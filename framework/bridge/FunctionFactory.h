#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fn {

// A function object registered by name; the base answers "".
class Function {
  public:
    virtual ~Function();
    virtual std::string invoke(std::string argument);
    // Pieces between separators; inner empty pieces stay, an empty last piece is dropped.
    static std::vector<std::string> splitString(const std::string& text, const std::string& separator);
};

// The Android side of the bridge. The absent side answers "no" to every question.
class JavaSide {
  public:
    virtual ~JavaSide();
    // False when the side does not have the name, or cannot be asked.
    virtual bool containsFunction(const std::string& name) = 0;
    // False when the method cannot be resolved; otherwise `result` holds the answer ("" for null).
    virtual bool callLocalString(const std::string& name, const std::string& argument,
                                 std::string& result) = 0;
};

class AbsentJavaSide : public JavaSide {
  public:
    bool containsFunction(const std::string&) override { return false; }
    bool callLocalString(const std::string&, const std::string&, std::string&) override { return false; }
};

using Callback = std::function<std::string(std::string)>;

// Registry of named text functions shared with the Android side. Main thread only.
// Registrations may carry an owner (a screen); removal with an owner only removes a registration that owner
// still holds, so a newer screen's registration under the same name survives an older screen's exit.
class FunctionFactory {
  public:
    static FunctionFactory* functionFactory;
    static FunctionFactory* getInstance();

    void addFunction(const std::string& name, Callback callback, const void* owner = nullptr);
    // Makes `name` unregistered whatever it holds.
    void removeFunction(const std::string& name);
    // Makes `name` unregistered only while `owner` still holds it. Returns whether it removed.
    bool removeFunction(const std::string& name, const void* owner);
    void addDelayFunction(const std::string& name, Callback callback, const void* owner = nullptr);
    bool containsFunction(const std::string& name);
    std::string invoke(const std::string& name, const std::string& argument);
    std::string invokeDelay(const std::string& name, const std::string& argument);

    void addFunctionObject(const std::string& name, std::shared_ptr<Function> function);
    const void* ownerOf(const std::string& name) const;
    std::string pendingCall(const std::string& name) const;

    void setJavaSide(std::unique_ptr<JavaSide> side);
    JavaSide* getJavaSide() const { return m_javaSide.get(); }
    // Drops every registration and pending call (tests).
    void clear();

    std::map<std::string, std::shared_ptr<Function>> functionObjects;
    std::map<std::string, Callback> namedFunctions;
    std::map<std::string, std::string> pendingCalls;

  private:
    FunctionFactory();
    bool isRegistered(const std::string& name) const;

    std::map<std::string, const void*> m_owners;
    std::unique_ptr<JavaSide> m_javaSide;
};

}  // namespace fn
