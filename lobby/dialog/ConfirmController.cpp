/*
 * Runs a question dialog whose two buttons both close it and then call the callback stored for
 * that button. The static confirm() loads the layout, finds the controller on the new root and
 * stores the OK callback there, while enterStage() fills in the text and wires the buttons.
 * Callers that need a cancel callback as well load the dialog themselves and set both members.
 */
#include "lobby/dialog/ConfirmController.h"

#include "engine/ui/Button.h"

#include "engine/base/RefPtr.h"
#include "engine/scene/Label.h"
#include "engine/ui/Widget.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"

namespace kel {

KEL_REGISTER_CLASS(ConfirmController)

namespace {
const KelNodeNeeds kNodes("ConfirmController", "",
                          {{"msg", NodeKind::Label}, {"ok", NodeKind::Widget}, {"cancel", NodeKind::Widget}});
}  // namespace

void ConfirmController::confirm(engine::Node* parent, const std::string& text, DialogCallback callback) {
    // An empty title leaves the OK button with the title from the layout.
    confirm(parent, text, std::string(), std::move(callback));
}

void ConfirmController::confirm(engine::Node* parent, const std::string& text, const std::string& okTitle,
                                DialogCallback callback) {
    engine::Node* root = addTextDialog(parent, "layout/confirm.kel", text);
    if (!root) return;
    auto* c = dynamic_cast<ConfirmController*>(root->getComponent("ConfirmController"));
    if (!c) return;
    // m_cancelCallback stays empty here, so pressing cancel only closes the dialog.
    c->m_okCallback = std::move(callback);
    if (!okTitle.empty() && c->m_reader)
        if (auto* ok = dynamic_cast<engine::ui::Button*>(kNodes.widget(c->m_reader, "ok")))
            ok->setTitleText(okTitle);
}

void ConfirmController::enterStage() {
    KelController::enterStage();
    if (!m_reader) return;
    engine::Node* root = getOwner();
    makeModal(root, m_modal);
    if (const std::string* text = dialogText(root))
        if (engine::Label* msg = kNodes.label(m_reader, "msg")) msg->setString(*text);
    // The callback is taken before the dialog goes, so removing it cannot invalidate the callback.
    auto closeWith = [this, root](DialogCallback ConfirmController::*which) {
        // The lambda holds a pointer to the member, not the callback itself, so a callback that is
        // assigned after the buttons were wired is still found when the button is pressed.
        return [this, root, which](engine::Ref* sender) {
            DialogCallback callback = this->*which;
            // This reference keeps the root alive through its removal and the callback; without
            // it, removeFromParent() could destroy the node, and this listener with it, in the
            // middle of the call.
            engine::RefPtr<engine::Node> keep(root);
            root->removeFromParent();
            if (callback) callback(sender);
        };
    };
    if (engine::ui::Widget* ok = kNodes.widget(m_reader, "ok"))
        ok->addClickEventListener(closeWith(&ConfirmController::m_okCallback));
    if (engine::ui::Widget* cancel = kNodes.widget(m_reader, "cancel"))
        cancel->addClickEventListener(closeWith(&ConfirmController::m_cancelCallback));
}

void ConfirmController::leaveStage() {
    KelController::leaveStage();
}

}  // namespace kel
