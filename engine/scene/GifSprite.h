#pragma once

#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/Sprite.h"

namespace engine {

// An animated picture from a GIF file: a sprite that shows the file's frames in turn, each for its own
// delay, looping for as long as it is on the stage. The content size is the GIF's logical screen.
class GifSprite : public Sprite {
  public:
    // Null when the file cannot be read or is not a GIF (full path, or one the search paths resolve).
    static GifSprite* create(const std::string& path);
    // The same from GIF bytes in memory.
    static GifSprite* createWithData(const unsigned char* data, size_t length);

    const char* getTypeName() const override { return "GifSprite"; }
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    size_t getFrameCount() const { return m_frames.size(); }
    size_t getCurrentFrame() const { return m_current; }
    float getFrameDelay(size_t index) const { return index < m_delays.size() ? m_delays[index] : 0; }
    // Shows frame `index` from its start (out of range: ignored).
    void setCurrentFrame(size_t index);
    const std::string& getFilePath() const { return m_path; }

  private:
    bool initWithData(const unsigned char* data, size_t length);

    std::vector<RefPtr<Texture2D>> m_frames;
    std::vector<float> m_delays;
    size_t m_current = 0;
    float m_elapsed = 0;
    float m_cycle = 0;  // one round of all frames
    std::string m_path;
};

}  // namespace engine
