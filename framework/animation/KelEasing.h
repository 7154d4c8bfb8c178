#pragma once

#include <string>

#include "engine/action/ActionEase.h"

namespace kel {

// Easing code for a layout easing name ("SINE_EASEIN", "INSTANT", ...); exact comparison, 0 (none) for a
// missing name or one not in the table.
int geteasingType(const char* name);
int geteasingType(const std::string& name);
// The layout name of an easing code ("" for none); used by dumps.
const char* getEasingName(int code);

// `action` wrapped in the easing of `code`. Unchanged for code 0, an unknown code, or an action that is
// not an interval action; null for null.
engine::FiniteTimeAction* applyEasing(int code, engine::FiniteTimeAction* action);

// Holds the start value for the whole step and jumps to the end value when the step's time is complete.
class KelEaseInstant : public engine::ActionEase {
  public:
    // Null when `action` cannot be wrapped (null).
    static KelEaseInstant* create(engine::ActionInterval* action);
    KelEaseInstant* clone() const override;
    engine::ActionEase* reverse() const override;
    void update(float t) override;
};

}  // namespace kel
