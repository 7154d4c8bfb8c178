package org.fun;

// The Android side as the bridge test sees it.
public class FunctionFactory {
    public static native String callNative(String name, String argument);
    public static native String callDelayNative(String name, String argument);

    public static boolean containsFunction(String name) {
        return "weixin".equals(name) || "javaEcho".equals(name);
    }

    public static String callLocalString(String name, String argument) {
        if ("weixin".equals(name) && "checkInstalled".equals(argument)) return "true";
        if ("javaEcho".equals(name)) return "java:" + argument;
        return null;
    }
}
