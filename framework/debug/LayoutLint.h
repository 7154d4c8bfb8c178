#pragma once

#include <string>
#include <vector>

namespace kel {

// One fault of a layout: where it is and what is wrong.
struct LintFinding {
    std::string file;  // as the reader was given it (search-path relative for a pack)
    int line = 0;      // 0 when the fault is the file itself
    std::string message;
};

// Reads layouts with the real reader, watching every element it dispatches (KelReaderObserver), and
// reports what would fail at run time or silently do nothing: unknown elements and attributes an element
// does not read (KelAttributeTable), values of the wrong kind, images, sprite-sheet frames, fonts,
// sounds and layouts that cannot be found, Component names no class registers, unknown event names and
// verbs, and the names a controller declares (KelNodeNeeds) that the layout does not provide.
//
// Files are found through the engine's search paths, which the caller sets up. Not thread-safe (the
// reader's observer is process-wide).
class LayoutLint {
  public:
    // The findings of one layout file and everything it includes.
    static std::vector<LintFinding> lintFile(const std::string& path);
    // Every ".kel" file under `dir`, as paths relative to it, sorted.
    static std::vector<std::string> layoutsUnder(const std::string& dir);
    // "FILE:LINE: MESSAGE".
    static std::string format(const LintFinding& finding);
};

}  // namespace kel
