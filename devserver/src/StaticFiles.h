#pragma once
// The pictures and pages the server hands out under "/static/" (portraits, notice and activity pages,
// the friend-room invitation, application icons), read from one folder and never outside it.
#include <string>

namespace devserver {

class StaticFiles {
  public:
    explicit StaticFiles(std::string root);
    const std::string& root() const { return root_; }

    enum Result { kFound, kNotFound, kRefused };
    // Looks a request path up ("/static/avatar/dev1.png", or "/invite" for the invitation page). A path
    // that could leave the folder (dot segments, escapes, links out) is refused without touching the disk.
    Result read(const std::string& urlPath, std::string& body, std::string& contentType) const;
    // True for the paths this class answers, found or not.
    static bool handles(const std::string& urlPath);

  private:
    std::string root_;
};

}  // namespace devserver
