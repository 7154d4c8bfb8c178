#pragma once

#include <jni.h>

#include <string>

#include "framework/bridge/FunctionFactory.h"

// Text crossing between Java strings and UTF-8.
std::string jstring2string(JNIEnv* env, jstring s);
jstring chars2jstring(JNIEnv* env, const char* text);
jstring string2jstring(JNIEnv* env, const std::string& s);

namespace fn {

// The Android side reached through the static methods of org.fun.FunctionFactory, looked up at each call.
class JniJavaSide : public JavaSide {
  public:
    explicit JniJavaSide(JavaVM* vm) : m_vm(vm) {}
    bool containsFunction(const std::string& name) override;
    bool callLocalString(const std::string& name, const std::string& argument, std::string& result) override;

  private:
    JNIEnv* env() const;
    JavaVM* m_vm;
};

// The virtual machine kept from JNI_OnLoad (null when the library was not loaded by a JVM).
JavaVM* javaVM();

}  // namespace fn
