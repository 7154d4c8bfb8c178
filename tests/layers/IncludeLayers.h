#pragma once

// Reads the #include lines of the system's sources and reports each one that runs against the layer
// order (README.md "Layers", engine/README.md "Layers inside the engine").

#include <string>
#include <vector>

namespace layers {

struct Include {
    std::string file;  // relative to the root, with '/'
    int line = 0;
    std::string target;  // as written between the quotes
};

// A known include against the order, kept on purpose. `from` is a file or a folder (ending in '/'),
// `to` a file or a folder the include names.
struct Exception {
    std::string from;
    std::string to;
    std::string reason;
};

struct Report {
    std::vector<std::string> violations;  // "FILE:LINE: includes TARGET: WHY"
    std::vector<std::string> unused;      // exceptions that no include needs any more
};

// Every quoted #include of the .h and .cpp files under the given top-level folders of `root`.
std::vector<Include> readIncludes(const std::string& root, const std::vector<std::string>& folders);

// Why `inc` breaks the order, or "" when it keeps it.
std::string whyWrong(const Include& inc);

Report check(const std::vector<Include>& includes, const std::vector<Exception>& exceptions);

// The folders checked and the sanctioned exceptions of the real tree.
const std::vector<std::string>& systemFolders();
const std::vector<Exception>& sanctionedExceptions();

}  // namespace layers
