#pragma once

#include <functional>
#include <string>

#include "engine/scene/Node.h"

namespace engine {
class Label;
}

// The desktop's stand-in for a video advertisement: a full-screen layer over the running scene that counts
// down for a few seconds; the player watches it to the end or closes it. Reports once, through `done`, with
// true when the countdown ran out and false when the player closed it (or the layer left the stage early).
class DesktopVideoAd : public engine::Node {
  public:
    using Done = std::function<void(bool watched)>;
    static DesktopVideoAd* create(int seconds, Done done);
    // Over the running scene; null when no scene runs.
    static DesktopVideoAd* show(int seconds, Done done);

    void close();
    int remainingSeconds() const { return m_remaining; }
    void onExit() override;

    static constexpr const char* kName = "desktopVideoAd";
    static constexpr int kDefaultSeconds = 5;

  private:
    bool init(int seconds, Done done);
    void tick();
    void finish(bool watched);
    void showRemaining();

    Done m_done;
    int m_remaining = 0;
    bool m_reported = false;
    engine::Label* m_countdown = nullptr;
};
