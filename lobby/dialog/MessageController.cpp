/*
 * Shows text dialogs and supplies the helpers that other dialogs build on. addTextDialog() loads a
 * layout and ties the text to its root, and a controller on that root reads it back through
 * dialogText() when it enters the stage. show() and tip() differ in the layout they load and in
 * what they do with the root afterwards.
 */
#include "lobby/dialog/MessageController.h"

#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"

namespace kel {

KEL_REGISTER_CLASS(MessageController)

namespace {
const KelNodeNeeds kNodes("MessageController", "", {{"msg", NodeKind::Label}});
}  // namespace

namespace {
struct DialogText : engine::Ref {
    std::string text;
};
}  // namespace

// The text lives in a reference-counted holder. autorelease() gives up the reference from new, so
// setUserObject() makes the root its keeper, and when loading fails the holder is freed with the
// pool. The layout gets the address of the text inside the holder, which stays valid as long as
// the root keeps the holder.
engine::Node* addTextDialog(engine::Node* parent, const std::string& path, const std::string& text) {
    auto* holder = new DialogText();
    holder->text = text;
    holder->autorelease();
    engine::Node* root = KelDirector::getInstance()->addNode(parent, path, &holder->text);
    if (root) root->setUserObject(holder);
    return root;
}

const std::string* dialogText(engine::Node* root) {
    if (!root) return nullptr;
    // The cast is unchecked, so pass only roots whose user data is a std::string, as
    // addTextDialog() sets it.
    return static_cast<const std::string*>(root->getUserData());
}

void makeModal(engine::Node* root, bool& installed) {
    if (!root || installed) return;
    // The listener lives as long as the root; leaving the stage only pauses it.
    KelDirector::enableDialogMode(root, engine::Rect(), false);
    // The flag belongs to the caller and must live as long as the root's controller, or a second
    // enter would add a second listener.
    installed = true;
}

void MessageController::show(engine::Node* parent, const std::string& text, DialogCallback callback) {
    engine::log("show message %s", text.c_str());
    engine::Node* root = addTextDialog(parent, "layout/message.kel", text);
    if (!root) return;
    // The root is captured as a plain pointer: it stores this callback itself, and a counted
    // reference would make it keep itself alive.
    root->setOnExitCallback([root, callback] {
        if (callback) callback(root);
    });
}

void MessageController::tip(engine::Node* parent, const std::string& text) {
    tip(parent, text, 0);
}

void MessageController::tip(engine::Node* parent, const std::string& text, float raise) {
    engine::log("show tip %s", text.c_str());
    engine::Node* root = addTextDialog(parent, "layout/tip.kel", text);
    if (!root || raise == 0) return;
    // Only direct children with these two names move; the root and the other children stay where
    // the layout put them.
    for (engine::Node* child : root->getChildren())
        if (child->getName() == "tipPanel" || child->getName() == "msg")
            child->setPositionY(child->getPositionY() + raise);
}

void MessageController::enterStage() {
    KelController::enterStage();
    const std::string* text = dialogText(getOwner());
    if (!text || !m_reader) return;
    if (engine::Label* msg = kNodes.label(m_reader, "msg")) msg->setString(*text);
}

void MessageController::leaveStage() {
    KelController::leaveStage();
}

}  // namespace kel
