/*
 * Looks a name up in three places in turn, function objects, then plain callbacks, then the Java
 * side, and hands one text argument to the first that has it. A call made through invokeDelay
 * before its name is registered is parked, one argument per name, and addDelayFunction replays it
 * when the callback arrives. The owner table runs beside the callback table so that a removal can
 * check who registered last.
 */
#include "framework/bridge/FunctionFactory.h"

#include <cstdio>

namespace fn {

Function::~Function() = default;
std::string Function::invoke(std::string) {
    return std::string();
}

std::vector<std::string> Function::splitString(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    // An empty separator would match at every position without moving forward, so the text comes
    // back whole, and empty text gives no pieces.
    if (separator.empty()) {
        if (!text.empty()) pieces.push_back(text);
        return pieces;
    }
    size_t pos = 0;
    for (;;) {
        size_t hit = text.find(separator, pos);
        if (hit == std::string::npos) break;
        pieces.push_back(text.substr(pos, hit - pos));
        pos = hit + separator.size();
    }
    // With separator "," the text "a,,b," gives "a", "" and "b": after the last hit pos equals the
    // size, so no closing empty piece is added.
    if (pos < text.size()) pieces.push_back(text.substr(pos));
    return pieces;
}

JavaSide::~JavaSide() = default;

FunctionFactory* FunctionFactory::functionFactory = nullptr;

FunctionFactory* FunctionFactory::getInstance() {
    if (!functionFactory) functionFactory = new FunctionFactory();
    return functionFactory;
}

FunctionFactory::FunctionFactory() : m_javaSide(new AbsentJavaSide()) {}

// An entry holding a null object or an empty callback counts as unregistered; removeFunction
// leaves such an empty callback behind instead of erasing it. The Java side is not asked.
bool FunctionFactory::isRegistered(const std::string& name) const {
    auto o = functionObjects.find(name);
    if (o != functionObjects.end() && o->second) return true;
    auto f = namedFunctions.find(name);
    return f != namedFunctions.end() && static_cast<bool>(f->second);
}

void FunctionFactory::addFunction(const std::string& name, Callback callback, const void* owner) {
    namedFunctions[name] = std::move(callback);
    m_owners[name] = owner;
}

void FunctionFactory::removeFunction(const std::string& name) {
    namedFunctions[name] = nullptr;
    m_owners.erase(name);
}

bool FunctionFactory::removeFunction(const std::string& name, const void* owner) {
    auto it = m_owners.find(name);
    // A callback added without an owner has a null record here and so matches a null owner; a name
    // already removed has no record and gives false.
    if (it == m_owners.end() || it->second != owner) return false;
    removeFunction(name);
    return true;
}

void FunctionFactory::addDelayFunction(const std::string& name, Callback callback, const void* owner) {
    addFunction(name, std::move(callback), owner);
    auto it = pendingCalls.find(name);
    if (it == pendingCalls.end() || it->second.empty()) return;
    // Copied because the stored text is cleared before the call. The replay's answer is dropped,
    // since the delayed caller has already received "".
    std::string argument = it->second;
    it->second.clear();  // before the call, so a call that registers again does not run it twice
    invoke(name, argument);
}

bool FunctionFactory::containsFunction(const std::string& name) {
    if (isRegistered(name)) return true;
    return m_javaSide && m_javaSide->containsFunction(name);
}

std::string FunctionFactory::invoke(const std::string& name, const std::string& argument) {
    printf("%s\n", name.c_str());
    fflush(stdout);
    auto o = functionObjects.find(name);
    if (o != functionObjects.end() && o->second) return o->second->invoke(argument);
    auto f = namedFunctions.find(name);
    if (f != namedFunctions.end() && f->second) {
        Callback cb = f->second;  // the callback may replace or remove its own registration
        return cb(argument);
    }
    std::string result;
    if (!m_javaSide || !m_javaSide->callLocalString(name, argument, result)) return std::string();
    return result;
}

std::string FunctionFactory::invokeDelay(const std::string& name, const std::string& argument) {
    if (isRegistered(name)) return invoke(name, argument);
    // A second delayed call under the same name overwrites the first, so the latest argument is
    // the one replayed.
    pendingCalls[name] = argument;
    return std::string();
}

void FunctionFactory::addFunctionObject(const std::string& name, std::shared_ptr<Function> function) {
    functionObjects[name] = std::move(function);
}

const void* FunctionFactory::ownerOf(const std::string& name) const {
    auto it = m_owners.find(name);
    return it == m_owners.end() ? nullptr : it->second;
}

std::string FunctionFactory::pendingCall(const std::string& name) const {
    auto it = pendingCalls.find(name);
    return it == pendingCalls.end() ? std::string() : it->second;
}

void FunctionFactory::setJavaSide(std::unique_ptr<JavaSide> side) {
    // Null is swapped for the absent side, so getJavaSide does not return null.
    m_javaSide = side ? std::move(side) : std::unique_ptr<JavaSide>(new AbsentJavaSide());
}

void FunctionFactory::clear() {
    functionObjects.clear();
    namedFunctions.clear();
    pendingCalls.clear();
    m_owners.clear();
}

}  // namespace fn
