#pragma once

#include <cstdint>

#include "engine/action/Action.h"
#include "engine/base/Types.h"

namespace engine {

// Changes the target's own opacity from its value at the start to `opacity` (rounded to whole steps).
class FadeTo : public ActionInterval {
  public:
    static FadeTo* create(float d, uint8_t opacity);
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  protected:
    uint8_t m_to = 255;
    uint8_t m_from = 255;
};

// Fades to 255. Reverse is FadeOut.
class FadeIn : public FadeTo {
  public:
    static FadeIn* create(float d);
    FadeIn* clone() const override;
    FadeTo* reverse() const override;
};

// Fades to 0. Reverse is FadeIn.
class FadeOut : public FadeTo {
  public:
    static FadeOut* create(float d);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;
};

// Changes the target's colour to (r, g, b).
class TintTo : public ActionInterval {
  public:
    static TintTo* create(float d, uint8_t r, uint8_t g, uint8_t b) { return create(d, Color3B(r, g, b)); }
    static TintTo* create(float d, const Color3B& color);
    TintTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  protected:
    Color3B m_to;
    Color3B m_from;
};

// Adds (dr, dg, db) to the target's colour; each channel stays within 0..255. Reverse subtracts.
class TintBy : public ActionInterval {
  public:
    static TintBy* create(float d, int16_t dr, int16_t dg, int16_t db);
    TintBy* clone() const override;
    TintBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  protected:
    int16_t m_dr = 0, m_dg = 0, m_db = 0;
    Color3B m_from;
};

// Toggles the target's visibility `times` times over the duration: each blink is hidden for its first
// half and shown for its second. It ends, or when stopped leaves the node, with the visibility the node
// had at the start. Reverse gives a clone.
class Blink : public ActionInterval {
  public:
    static Blink* create(float d, unsigned times);
    Blink* clone() const override;
    Blink* reverse() const override { return clone(); }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

  protected:
    unsigned m_times = 1;
    bool m_originalVisible = true;
};

}  // namespace engine
