/*
 * Carries named calls with string arguments between Java and the native function registry, in both
 * directions. JNI_OnLoad stores the VM and installs JniJavaSide, through which native code looks
 * up and calls static Java methods. The exported functions at the end take calls from Java, hand
 * them to the registry and return its answer. All strings pass through the converters below.
 */
#include "app/jni/JniBridge.h"

#include <cstring>
#include <memory>

#include "engine/base/Log.h"

namespace {
JavaVM* g_vm = nullptr;
const char* const kClassName = "org/fun/FunctionFactory";

// Resolves a static method of the bridge class; clears a pending Java exception when it is missing.
bool resolveStatic(JNIEnv* env, const char* method, const char* signature, jclass& cls, jmethodID& id) {
    // On true the caller owns the local reference in `cls` and must delete it; on false there is
    // nothing to release. A null env, as from a thread without one, ends here.
    if (!env) return false;
    cls = env->FindClass(kClassName);
    if (!cls) {
        env->ExceptionClear();
        return false;
    }
    id = env->GetStaticMethodID(cls, method, signature);
    if (!id) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        return false;
    }
    return true;
}
}  // namespace

std::string jstring2string(JNIEnv* env, jstring s) {
    // A null Java string comes out empty, so callers can't tell the two apart.
    if (!env || !s) return std::string();
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) return std::string();
    // Copied before the release, after which `chars` is no longer valid.
    std::string out(chars);
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

jstring chars2jstring(JNIEnv* env, const char* text) {
    if (!env || !text) return nullptr;
    jclass stringClass = env->FindClass("java/lang/String");
    if (!stringClass) return nullptr;
    // Goes through String(byte[], charset) because NewStringUTF expects JNI's modified UTF-8,
    // which encodes characters such as emoji differently from standard UTF-8.
    jmethodID ctor = env->GetMethodID(stringClass, "<init>", "([BLjava/lang/String;)V");
    // The length is in bytes, not characters: "♠" takes 3. Text after a zero byte is dropped.
    jsize len = jsize(strlen(text));
    jbyteArray bytes = env->NewByteArray(len);
    env->SetByteArrayRegion(bytes, 0, len, reinterpret_cast<const jbyte*>(text));
    jstring encoding = env->NewStringUTF("utf-8");
    auto result = static_cast<jstring>(env->NewObject(stringClass, ctor, bytes, encoding));
    env->DeleteLocalRef(bytes);
    env->DeleteLocalRef(encoding);
    env->DeleteLocalRef(stringClass);
    return result;
}

jstring string2jstring(JNIEnv* env, const std::string& s) {
    return chars2jstring(env, s.c_str());
}

namespace fn {

JavaVM* javaVM() {
    return g_vm;
}

JNIEnv* JniJavaSide::env() const {
    if (!m_vm) return nullptr;
    JNIEnv* env = nullptr;
    // GetEnv succeeds only on a thread attached to the VM. On others the null makes the calls
    // below return false.
    if (m_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return nullptr;
    return env;
}

bool JniJavaSide::containsFunction(const std::string& name) {
    JNIEnv* e = env();
    jclass cls;
    jmethodID id;
    if (!resolveStatic(e, "containsFunction", "(Ljava/lang/String;)Z", cls, id)) return false;
    jstring jname = string2jstring(e, name);
    jboolean answer = e->CallStaticBooleanMethod(cls, id, jname);
    // A pending exception has to be cleared before further JNI calls; a throw counts as "not
    // there".
    if (e->ExceptionCheck()) {
        e->ExceptionClear();
        answer = JNI_FALSE;
    }
    e->DeleteLocalRef(jname);
    e->DeleteLocalRef(cls);
    return answer == JNI_TRUE;
}

// True means that the Java method was found and called, even if it threw or returned null;
// `result` is then empty. On false `result` is left unchanged.
bool JniJavaSide::callLocalString(const std::string& name, const std::string& argument, std::string& result) {
    JNIEnv* e = env();
    jclass cls;
    jmethodID id;
    if (!resolveStatic(e, "callLocalString", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;", cls,
                       id))
        return false;
    jstring jname = string2jstring(e, name);
    jstring jarg = string2jstring(e, argument);
    auto answer = static_cast<jstring>(e->CallStaticObjectMethod(cls, id, jname, jarg));
    if (e->ExceptionCheck()) {
        engine::log("callLocalString %s threw", name.c_str());
        e->ExceptionClear();
        // The returned value means nothing after a throw, so it must be neither converted nor
        // deleted.
        answer = nullptr;
    }
    result = jstring2string(e, answer);
    if (answer) e->DeleteLocalRef(answer);
    e->DeleteLocalRef(jname);
    e->DeleteLocalRef(jarg);
    e->DeleteLocalRef(cls);
    return true;
}

}  // namespace fn

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    g_vm = vm;
    fn::FunctionFactory::getInstance()->setJavaSide(std::unique_ptr<fn::JavaSide>(new fn::JniJavaSide(vm)));
    // The same version env() asks for; the two should change together.
    return JNI_VERSION_1_6;
}

// The VM finds this function by its name, which spells out package, class and method, so renaming
// any of them on one side breaks the link.
JNIEXPORT jstring JNICALL Java_org_fun_FunctionFactory_callNative(JNIEnv* env, jclass, jstring name,
                                                                  jstring argument) {
    std::string result =
        fn::FunctionFactory::getInstance()->invoke(jstring2string(env, name), jstring2string(env, argument));
    return string2jstring(env, result);
}

JNIEXPORT jstring JNICALL Java_org_fun_FunctionFactory_callDelayNative(JNIEnv* env, jclass, jstring name,
                                                                       jstring argument) {
    std::string result = fn::FunctionFactory::getInstance()->invokeDelay(jstring2string(env, name),
                                                                         jstring2string(env, argument));
    return string2jstring(env, result);
}

}  // extern "C"
