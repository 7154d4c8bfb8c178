#pragma once

namespace engine {

class Scene;

// Draws the running scene (and a transition in progress) once per frame.
class Renderer {
  public:
    virtual ~Renderer() = default;
    virtual void render(Scene* runningScene) = 0;
};

}  // namespace engine
