#!/usr/bin/env python3
"""Replays a clean build of target `all` on N workers, from the build graph of BUILD_DIR/build.ninja and the
per-step times that scripts/timing-launcher.sh logged, and prints the wall time it would take on an idle
machine. Like Ninja (1.11), it starts the ready steps in the order they are declared. Steps the log does
not name (custom commands, archives) count 0.5 s when they link or archive, else nothing.

usage: scripts/build-schedule.py BUILD_DIR TIMES_LOG [JOBS] [--tail N]
"""
import heapq
import sys


def read_times(path):
    times = {}
    for line in open(path):
        parts = line.split()
        if len(parts) < 5:
            continue
        try:
            times[parts[4]] = float(parts[0]) + float(parts[1])
        except ValueError:  # a "Command exited with non-zero status" line
            continue
    return times


def read_edges(build_dir):
    edges = []

    def parse(path):
        text = open(path).read().replace("$\n", "")
        for line in text.split("\n"):
            if line.startswith("build "):
                head, _, rest = line[6:].replace("$:", "\0").partition(":")
                words = rest.split()
                outs = [o.replace("\0", ":") for o in head.split() if o != "|"]
                ins = [i.replace("\0", ":") for i in words[1:] if i not in ("|", "||", "|@")]
                edges.append((outs, words[0], ins))
            elif line.startswith(("include ", "subninja ")):
                parse(build_dir + "/" + line.split()[1])

    parse(build_dir + "/build.ninja")
    return edges


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    tail = int(sys.argv[sys.argv.index("--tail") + 1]) if "--tail" in sys.argv else 0
    if tail:
        args.remove(str(tail))
    build_dir, log = args[0], args[1]
    jobs = int(args[2]) if len(args) > 2 else 15
    times = read_times(log)
    edges = read_edges(build_dir)
    producer = {o: k for k, (outs, _, _) in enumerate(edges) for o in outs}

    def cost(k):
        outs, rule, _ = edges[k]
        if rule == "phony" or "CUSTOM" in rule or "RERUN" in rule or "VERIFY" in rule:
            return 0.0
        for o in outs:
            for name in (o, o.replace(build_dir.rstrip("/") + "/", "")):
                if name in times:
                    return times[name]
        return 0.5 if ("LINKER" in rule or "STATIC" in rule) else 0.0

    needed, stack = set(), [producer["all"]]
    while stack:
        k = stack.pop()
        if k not in needed:
            needed.add(k)
            stack.extend(producer[i] for i in edges[k][2] if i in producer)
    waiting = {k: {producer[i] for i in edges[k][2] if i in producer} for k in needed}
    users = {}
    for k, deps in waiting.items():
        for d in deps:
            users.setdefault(d, set()).add(k)
    ready = {k for k, deps in waiting.items() if not deps}
    running, finished, now = [], [], 0.0

    def finish(k):
        for u in users.get(k, ()):
            waiting[u].discard(k)
            if not waiting[u]:
                ready.add(u)

    while ready or running:
        while ready and len(running) < jobs:
            k = min(ready)
            ready.remove(k)
            c = cost(k)
            if c == 0.0:
                finish(k)
            else:
                heapq.heappush(running, (now + c, k))
        if running:
            now, k = heapq.heappop(running)
            finished.append((now, cost(k), edges[k][0][0]))
            finish(k)
    total = sum(cost(k) for k in needed)
    print("%d steps, %.0f s of CPU: %.1f s at -j %d" % (len(finished), total, now, jobs))
    for end, c, out in finished[-tail:] if tail else []:
        print("  ends %6.1f s  takes %5.1f s  %s" % (end, c, out))


if __name__ == "__main__":
    main()
