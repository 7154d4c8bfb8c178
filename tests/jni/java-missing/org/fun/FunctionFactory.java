package org.fun;

// An Android side that lacks both methods the native code looks up.
public class FunctionFactory {
    public static native String callNative(String name, String argument);
    public static native String callDelayNative(String name, String argument);
}
