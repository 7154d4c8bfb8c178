import org.fun.FunctionFactory;

// Crosses the native boundary and prints one line per check: "ok NAME" or "FAIL NAME: got ...".
public class BridgeTest {
    static int failures = 0;

    static void check(String name, String expected, String got) {
        if (expected.equals(got)) {
            System.out.println("ok " + name);
        } else {
            failures++;
            System.out.println("FAIL " + name + ": got [" + got + "] expected [" + expected + "]");
        }
    }

    public static void main(String[] args) {
        System.load(args[0]);
        boolean full = args.length > 1 && args[1].equals("full");
        check("native", "echo:hello", FunctionFactory.callNative("echo", "hello"));
        check("utf8 native", "echo:你好，世界 ♠", FunctionFactory.callNative("echo", "你好，世界 ♠"));
        check("null strings", "echo:", FunctionFactory.callNative("echo", null));
        check("null name", "", FunctionFactory.callNative(null, null));
        if (full) {
            check("java answer", "true", FunctionFactory.callNative("weixin", "checkInstalled"));
            check("utf8 java", "native(java:中文牌桌)", FunctionFactory.callNative("viaJava", "中文牌桌"));
            check("contains java", "yes", FunctionFactory.callNative("has", "weixin"));
            check("contains nowhere", "no", FunctionFactory.callNative("has", "nothing"));
            check("java null result", "", FunctionFactory.callNative("unknown", "x"));
        } else {
            check("missing method", "", FunctionFactory.callNative("weixin", "checkInstalled"));
            check("missing contains", "no", FunctionFactory.callNative("has", "weixin"));
        }
        check("delay before registration", "", FunctionFactory.callDelayNative("joinRoom", "41"));
        check("delay replaced", "", FunctionFactory.callDelayNative("joinRoom", "42"));
        FunctionFactory.callNative("registerJoin", "");
        FunctionFactory.callNative("registerJoin", "");
        check("delay ran once", "42;", FunctionFactory.callNative("joined", ""));
        check("delay registered", "", FunctionFactory.callDelayNative("joinRoom", "7"));
        check("delay direct", "42;7;", FunctionFactory.callNative("joined", ""));
        System.out.println("DONE " + failures);
        System.exit(failures == 0 ? 0 : 1);
    }
}
