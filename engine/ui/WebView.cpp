#include "engine/ui/WebView.h"

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/net/HttpClient.h"

namespace engine {
namespace ui {

WebView* WebView::create() {
    return createAutoreleased<WebView>();
}

namespace {
bool isHttpAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}
}  // namespace

WebView::WebView() : m_token(std::make_shared<WebView*>(this)) {}
WebView::~WebView() = default;

std::string WebView::getURL() const {
    return m_index >= 0 ? m_history[size_t(m_index)] : std::string();
}

void WebView::loadURL(const std::string& url) {
    if (m_shouldStart && !m_shouldStart(this, url)) return;
    if (m_index + 1 < int(m_history.size())) m_history.resize(size_t(m_index + 1));
    m_history.push_back(url);
    m_index = int(m_history.size()) - 1;
    startLoad(url);
}

void WebView::reload() {
    if (m_index < 0) return;
    startLoad(getURL());
}

void WebView::goBack() {
    if (!canGoBack()) return;
    --m_index;
    startLoad(getURL());
}

void WebView::goForward() {
    if (!canGoForward()) return;
    ++m_index;
    startLoad(getURL());
}

void WebView::stopLoading() {
    m_loading = false;
    ++m_loadSerial;
}

void WebView::startLoad(const std::string& url) {
    m_loading = true;
    unsigned serial = ++m_loadSerial;
    std::weak_ptr<WebView*> token = m_token;
    if (isHttpAddress(url)) {
        auto* request = HttpRequest::create();
        request->setRequestType(HttpRequest::Type::GET);
        request->setUrl(url);
        request->setResponseCallback([token, serial, url](HttpClient*, HttpResponse* response) {
            if (auto self = token.lock())
                (*self)->finishLoad(serial, url, response->isSucceed(), response->getResponseDataString());
        });
        HttpClient::getInstance()->send(request);
        return;
    }
    Director::getInstance()->getScheduler()->performFunctionInMainThread([token, serial, url]() {
        if (auto self = token.lock()) (*self)->finishLoad(serial, url, true, std::string());
    });
}

void WebView::finishLoad(unsigned serial, const std::string& url, bool ok, std::string content) {
    if (serial != m_loadSerial || !m_loading) return;
    RefPtr<WebView> keep(this);
    m_loading = false;
    m_pageContent = std::move(content);
    auto cb = ok ? m_didFinish : m_didFail;
    if (cb) cb(this, url);
}

bool WebView::isShownOnScreen() const {
    if (!isRunning()) return false;
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

}  // namespace ui
}  // namespace engine
