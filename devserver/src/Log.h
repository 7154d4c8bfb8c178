#pragma once
// One line per event to stderr, with a time stamp; safe from any thread.
#include <functional>
#include <string>

namespace devserver {

class Log {
  public:
    static void line(const std::string& text);
    // Tests can capture or silence the lines; an empty function restores stderr.
    static void setSink(std::function<void(const std::string&)> sink);
    static void setQuiet(bool quiet);
};

}  // namespace devserver
