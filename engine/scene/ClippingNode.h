#pragma once

#include "engine/scene/Node.h"

namespace engine {

// Draws its children only where its stencil (a node subtree, not a child) covers: pixels of the stencil
// whose alpha is above the alpha threshold (1 means every drawn stencil pixel counts) — or only where it does
// not cover, when inverted. The stencil enters and exits the stage with the clipping node. The renderer
// needs an 8-bit stencil buffer.
class ClippingNode : public Node {
  public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    ~ClippingNode() override;
    const char* getTypeName() const override { return "ClippingNode"; }

    void setStencil(Node* stencil);
    Node* getStencil() const { return m_stencil.get(); }
    // Clamped to 0..1.
    void setAlphaThreshold(float threshold);
    float getAlphaThreshold() const { return m_alphaThreshold; }
    void setInverted(bool inverted) { m_inverted = inverted; }
    bool isInverted() const { return m_inverted; }

    void onEnter() override;
    void onExit() override;
    int recordClip(DrawRecorder& recorder, const DrawState& state) override;

  private:
    RefPtr<Node> m_stencil;
    float m_alphaThreshold = 1;
    bool m_inverted = false;
};

}  // namespace engine
