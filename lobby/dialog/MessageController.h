#pragma once

#include <functional>
#include <string>

#include "framework/KelController.h"

namespace engine {
class Node;
class Ref;
}  // namespace engine

namespace kel {

using DialogCallback = std::function<void(engine::Ref*)>;

// The message dialog ("layout/message.kel", label "msg") and the short tip ("layout/tip.kel").
class MessageController : public KelController {
    KEL_DECLARE_CLASS(MessageController)
  public:
    // Shows `text` over `parent` (on the stage); `callback` runs with the dialog root each time it leaves the
    // stage. The dialog closes through its own layout actions or with its parent.
    static void show(engine::Node* parent, const std::string& text, DialogCallback callback);
    static void show(engine::Node* parent, const std::string& text) { show(parent, text, nullptr); }
    static void tip(engine::Node* parent, const std::string& text);
    // The same tip `raise` points higher, for dialogs whose buttons sit where a tip shows.
    static void tip(engine::Node* parent, const std::string& text, float raise);

    void enterStage() override;
    void leaveStage() override;
};

// Loads a dialog layout over `parent` with `text` as the root's user data; the root keeps the text alive
// for as long as it exists, so its controller can read it on every enter.
engine::Node* addTextDialog(engine::Node* parent, const std::string& path, const std::string& text);
// The text handed to a dialog by addTextDialog, or null.
const std::string* dialogText(engine::Node* root);
// Makes a dialog modal: while `root` is on the stage it claims every touch that its own widgets do not,
// inside and outside its panel, so nothing underneath is pressed. Once per root (`installed` remembers).
void makeModal(engine::Node* root, bool& installed);

}  // namespace kel
