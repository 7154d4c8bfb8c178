#include "lobby/side/BrowserController.h"

#include "engine/base/Log.h"
#include "engine/ui/WebView.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "lobby/common/MessageController.h"

namespace kel {

KEL_DEFINE_CLASS(BrowserController)

namespace {
const KelNodeNeeds kNodes("BrowserController", "",
                          {{"webView", NodeKind::Widget},
                           {"retrunBtn", NodeKind::Widget},
                           {"forwardBtn", NodeKind::Widget},
                           {"refreshBtn", NodeKind::Widget}});
}  // namespace

void BrowserController::enterStage() {
    KelController::enterStage();
    makeModal(getOwner(), m_modal);
    if (!m_reader) return;
    auto* webView = kNodes.get<engine::ui::WebView>(m_reader, "webView", NodeKind::Widget);
    if (!webView) {
        engine::log("BrowserController: the layout has no web view webView");
        return;
    }
    // The address is read once: entering again (the browser under a dialog, say) keeps the page and history.
    if (const std::string* address = dialogText(getOwner()); address && webView->getHistory().empty()) {
        engine::log("webview load url %s %p", address->c_str(), static_cast<const void*>(address->c_str()));
        webView->loadURL(*address);
    }
    engine::ui::Widget* back = kNodes.widget(m_reader, "retrunBtn");
    engine::ui::Widget* forward = kNodes.widget(m_reader, "forwardBtn");
    engine::ui::Widget* refresh = kNodes.widget(m_reader, "refreshBtn");
    // The buttons and the web view live in the same layout, so each holds the others as long as it lives.
    auto update = [webView, back, forward] {
        if (back) back->setEnabled(webView->canGoBack());
        if (forward) forward->setEnabled(webView->canGoForward());
    };
    update();
    if (back) back->addClickEventListener([webView](engine::Ref*) { webView->goBack(); });
    if (forward) forward->addClickEventListener([webView](engine::Ref*) { webView->goForward(); });
    if (refresh) refresh->addClickEventListener([webView](engine::Ref*) { webView->reload(); });
    webView->setOnDidFinishLoading([update](engine::ui::WebView*, const std::string&) { update(); });
}

void BrowserController::leaveStage() {
    KelController::leaveStage();
}

}  // namespace kel
