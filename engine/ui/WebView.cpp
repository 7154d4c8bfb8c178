#include "engine/ui/WebView.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/assets/GifDecoder.h"
#include "engine/assets/Texture2D.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/net/HttpClient.h"
#include "engine/web/PageRenderer.h"
#include "engine/web/PageUrl.h"
#include "engine/web/PageWorker.h"
#include "engine/web/PictureDecoder.h"

namespace engine {
namespace ui {

WebView* WebView::create() {
    return createAutoreleased<WebView>();
}

namespace {
// Pictures larger than this (bytes, or pixels on a side) are not shown.
constexpr size_t kMaxImageBytes = 8 << 20;
constexpr int kMaxImageSide = web::kMaxPictureSide;
// Decoded pictures of one page, in bytes of RGBA: past it further pictures are left out.
constexpr size_t kPictureBudget = size_t(64) << 20;

// A touch that moves less than this (points) is a tap.
constexpr float kTapSlop = 8;
// Picture requests of one view in flight at once.
constexpr int kMaxPictureFetches = 4;
}  // namespace

// The view holds the token, and requests keep only weak references to it. Once the view is
// destroyed their lock() fails, so the raw pointer inside is not used after that.
WebView::WebView() : m_token(std::make_shared<WebView*>(this)) {
    setTouchEnabled(true);
}
// Defined here because the header only forward-declares PageRenderer, and unique_ptr needs the
// complete type to delete it.
WebView::~WebView() = default;

std::string WebView::getURL() const {
    return m_index >= 0 ? m_history[size_t(m_index)] : std::string();
}

void WebView::loadURL(const std::string& url) {
    if (m_shouldStart && !m_shouldStart(this, url)) return;
    // With history A, B, C and index 1, loading D cuts the list to A, B and then appends, giving
    // A, B, D with index 2.
    if (m_index + 1 < int(m_history.size())) m_history.resize(size_t(m_index + 1));
    m_history.push_back(url);
    m_index = int(m_history.size()) - 1;
    startLoad(url);
}

void WebView::reload() {
    if (m_index < 0) return;
    startLoad(getURL());
}

// Only loadURL asks the should-start callback; moving in the history and reloading go straight to
// startLoad.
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

// The request is not cancelled. Its answer still arrives, but finishLoad drops it because the
// serial has moved on. The history and the page on show stay as they are.
void WebView::stopLoading() {
    m_loading = false;
    ++m_loadSerial;
}

void WebView::startLoad(const std::string& url) {
    m_loading = true;
    unsigned serial = ++m_loadSerial;
    std::weak_ptr<WebView*> token = m_token;
    if (web::isHttpUrl(url)) {
        auto* request = HttpRequest::create();
        request->setRequestType(HttpRequest::Type::GET);
        request->setUrl(url);
        // The renderer reads at most this much of a page: the transfer stops one byte past it, so that the
        // renderer sees (and logs) the cut. A page that goes on for ever, or unpacks to gigabytes, shows its
        // first megabyte.
        request->setMaxResponseSize(web::PageLimits().maxHtmlBytes + 1);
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
    // The callback below may drop the last outside reference to the view.
    RefPtr<WebView> keep(this);
    m_loading = false;
    m_pageContent = std::move(content);
    // A failed load clears the page, although m_pageContent still keeps whatever body came with
    // it.
    showPage(url, ok ? m_pageContent : std::string());
    // The handler is copied so that it can replace itself while running. m_loading is already
    // false, so it can also start another load.
    auto cb = ok ? m_didFinish : m_didFail;
    if (cb) cb(this, url);
}

bool WebView::isShownOnScreen() const {
    if (!isRunning()) return false;
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

void WebView::showPage(const std::string& url, const std::string& html) {
    ++m_pageSerial;
    m_images.clear();
    m_arrived.clear();
    m_picturesDecoding = 0;
    m_pictureBytes = 0;
    m_budgetReported = false;
    m_picturesInFlight = 0;
    m_pictureQueue.clear();
    m_awaitingLayout.clear();
    m_scrollY = 0;
    m_page.reset();
    m_layoutCount = 0;
    m_hasPage = !html.empty();
    if (!m_hasPage && !m_worker) return;
    if (!m_worker) {
        // The worker calls back only while it exists, and it dies with the view.
        m_worker = std::make_unique<web::PageWorker>([this](web::PageLayout&& l) { layoutDone(std::move(l)); },
                                                     m_pageLimits);
    }
    const Size& cs = getContentSize();
    bool sized = m_hasPage && cs.width >= 1 && cs.height >= 1;  // else laid out once the view has a size
    m_pageRequest = m_worker->setPage(m_hasPage ? html : std::string(), url, sized ? cs.width : 0,
                                      sized ? cs.height : 0);
    m_layoutAnswered = m_pageRequest - 1;  // what is on its way for the old page no longer counts
    m_layoutRequested = sized ? m_pageRequest : m_layoutAnswered;
}

void WebView::layoutPage(std::map<std::string, Size> imageSizes) {
    if (!m_worker || !m_hasPage) return;
    const Size& cs = getContentSize();
    if (cs.width < 1 || cs.height < 1) return;  // laid out once the view has a size
    m_layoutRequested = m_worker->relayout(cs.width, cs.height, std::move(imageSizes));
}

void WebView::layoutDone(web::PageLayout&& layout) {
    for (const std::string& line : layout.logLines)
        log("%s", line.c_str());
    if (layout.request < m_pageRequest || !layout.model) return;  // for a page since replaced, or no layout
    RefPtr<WebView> keep(this);
    m_layoutAnswered = std::max(m_layoutAnswered, layout.request);
    ++m_layoutCount;
    m_page = std::move(layout.model);
    // The pictures whose sizes this layout has show from now on.
    auto laidOut = std::stable_partition(m_awaitingLayout.begin(), m_awaitingLayout.end(),
                                         [&](const AwaitingLayout& a) { return a.request > layout.request; });
    for (auto it = laidOut; it != m_awaitingLayout.end(); ++it)
        m_images[it->url] = it->texture;
    m_awaitingLayout.erase(laidOut, m_awaitingLayout.end());
    float width = getContentSize().width;
    m_pageScale = 1;
    if (m_scalesPageToFit && m_page->width > width && width > 0) m_pageScale = width / m_page->width;
    setScrollY(m_scrollY);
    fetchImages();  // a new layout can name pictures that were not laid out before
}

// Runs after each layout and queues only addresses not yet in m_images. An entry stays there even
// when its picture fails, so a failed picture is not requested again until showPage clears the
// map.
void WebView::fetchImages() {
    if (!m_page) return;
    for (const std::string& url : m_page->images) {
        if (m_images.count(url)) continue;
        m_images[url];  // loading
        if (!web::isHttpUrl(url)) {
            log("WebView: picture %s is not an http address, not shown", url.c_str());
            continue;
        }
        m_pictureQueue.push_back(url);
    }
    startPictureFetches();
}

void WebView::startPictureFetches() {
    // A few at a time, as browsers do per server: the connections are reused instead of piling up.
    std::weak_ptr<WebView*> token = m_token;
    unsigned serial = m_pageSerial;
    while (m_picturesInFlight < kMaxPictureFetches && !m_pictureQueue.empty()) {
        std::string url = m_pictureQueue.front();
        m_pictureQueue.pop_front();
        auto* request = HttpRequest::create();
        request->setRequestType(HttpRequest::Type::GET);
        request->setUrl(url);
        request->setMaxResponseSize(kMaxImageBytes);
        request->setResponseCallback([token, serial, url](HttpClient*, HttpResponse* response) {
            if (auto self = token.lock())
                (*self)->imageArrived(serial, url, response->isSucceed() && response->getResponseCode() < 400,
                                      response->isBodyCut(), *response->getResponseData());
        });
        HttpClient::getInstance()->send(request);
        ++m_picturesInFlight;
    }
}

void WebView::imageArrived(unsigned serial, const std::string& url, bool ok, bool cut,
                           const std::vector<char>& data) {
    if (serial != m_pageSerial || !m_worker) return;
    --m_picturesInFlight;
    int maxWidth = 0;
    if (acceptPicture(url, ok, cut, data, maxWidth)) {
        // Decoded on the decoder's thread: a large picture takes longer than a frame.
        ++m_picturesDecoding;
        std::weak_ptr<WebView*> token = m_token;
        web::decodePictureAsync(data, maxWidth, [token, serial, url](web::DecodedPicture&& picture) {
            if (auto self = token.lock()) (*self)->pictureDecoded(serial, url, std::move(picture));
        });
    }
    startPictureFetches();
}

void WebView::pictureDecoded(unsigned serial, const std::string& url, web::DecodedPicture&& picture) {
    if (serial != m_pageSerial) return;
    --m_picturesDecoding;
    int w = picture.width, h = picture.height;
    RefPtr<Texture2D> tex(picture.ok() ? Texture2D::createWithPixels(std::move(picture.rgba), w, h) : nullptr);
    if (!tex) {
        log("WebView: picture %s can't be decoded", url.c_str());
        return;
    }
    m_arrived[url] = {tex, Size(float(picture.naturalWidth), float(picture.naturalHeight))};
    postArrivedLayout();
}

void WebView::postArrivedLayout() {
    // Every picture of a frame waits for one layout request in the next (and the page thread merges the
    // requests that come while it lays out): a layout per arrival would lay a big page out dozens of times.
    if (m_layoutPosted) return;
    m_layoutPosted = true;
    std::weak_ptr<WebView*> token = m_token;
    unsigned serial = m_pageSerial;
    Director::getInstance()->getScheduler()->performFunctionInMainThread([token, serial]() {
        auto self = token.lock();
        if (!self) return;
        WebView* view = *self;
        view->m_layoutPosted = false;
        if (serial != view->m_pageSerial || view->m_arrived.empty()) return;
        view->layoutArrivedPictures();
    });
}

void WebView::layoutArrivedPictures() {
    if (m_arrived.empty() || !m_worker) return;
    const Size& cs = getContentSize();
    std::map<std::string, Size> sizes;
    for (auto& [url, entry] : m_arrived)
        sizes[url] = entry.second;
    if (cs.width < 1 || cs.height < 1) {
        // No layout to wait for: the sizes go with the next one, the pictures show now.
        for (auto& [url, entry] : m_arrived)
            m_images[url] = entry.first;
        m_worker->relayout(0, 0, std::move(sizes));
    } else {
        layoutPage(std::move(sizes));
        for (auto& [url, entry] : m_arrived)
            m_awaitingLayout.push_back({m_layoutRequested, url, entry.first});
    }
    m_arrived.clear();
}

bool WebView::acceptPicture(const std::string& url, bool ok, bool cut, const std::vector<char>& data,
                            int& maxWidth) {
    if (!ok || data.empty()) {
        log("WebView: can't load picture %s", url.c_str());
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    int w = 0, h = 0;
    bool known = web::pictureInfo(bytes, data.size(), w, h);
    GifInfo gif;
    bool hugeGif = scanGif(bytes, data.size(), gif) && gif.pixels() > kGifPixelBudget;
    // The size is read from the header first, so a small file cannot unpack into a huge picture.
    if (cut || data.size() > kMaxImageBytes || (known && (w > kMaxImageSide || h > kMaxImageSide)) || hugeGif) {
        log("WebView: picture %s is too large (%zu bytes%s, %dx%d), not shown", url.c_str(), data.size(),
            cut ? " and more" : "", w, h);
        return false;
    }
    if (!known) {
        log("WebView: picture %s can't be decoded", url.c_str());
        return false;
    }
    // Kept no wider than the view: a page shows a picture at most that wide (wider ones are scaled down),
    // and its bytes count against the page's budget from now on.
    maxWidth = std::max(1, int(std::ceil(getContentSize().width)));
    int tw = 0, th = 0;
    web::pictureStoredSize(w, h, maxWidth, tw, th);
    size_t cost = size_t(tw) * size_t(th) * 4;
    if (m_pictureBytes + cost > kPictureBudget) {
        if (!m_budgetReported) {
            m_budgetReported = true;
            log("WebView: page %s is over its picture budget of %zu MB; %s and later pictures are not shown",
                getURL().c_str(), kPictureBudget >> 20, url.c_str());
        }
        return false;
    }
    m_pictureBytes += cost;
    return true;
}

// The texture stays owned by m_images, so the pointer is good only while that entry lives; showing
// another page clears it.
Texture2D* WebView::getPageImage(const std::string& url) const {
    auto it = m_images.find(url);
    return it == m_images.end() ? nullptr : it->second.get();
}

// A page 2000 high at scale 0.5 in a view 480 high can scroll 1000 - 480 = 520 points. The floor
// of zero also keeps the bounds in order for std::clamp in setScrollY.
float WebView::getMaxScrollY() const {
    if (!m_page) return 0;
    return std::max(0.f, m_page->height * m_pageScale - getContentSize().height);
}

void WebView::setScrollY(float y) {
    m_scrollY = std::clamp(y, 0.f, getMaxScrollY());
}

// Node space counts y from the bottom and the page from the top. In a view 480 high, scrolled by
// 100 at scale 0.5, the point (50, 460) becomes (100, 240).
Vec2 WebView::viewToPage(const Vec2& p) const {
    return Vec2(p.x / m_pageScale, (getContentSize().height - p.y + m_scrollY) / m_pageScale);
}

// True means a link was found; the should-start callback may still refuse the load.
bool WebView::openLinkAt(const Vec2& nodePoint) {
    if (!m_page) return false;
    const Size& cs = getContentSize();
    if (nodePoint.x < 0 || nodePoint.y < 0 || nodePoint.x > cs.width || nodePoint.y > cs.height) return false;
    Vec2 at = viewToPage(nodePoint);
    const web::PageLink* link = m_page->linkAt(at.x, at.y);
    if (!link) return false;
    std::string url = link->url;  // loadURL can replace the page
    log("WebView: open link %s", url.c_str());
    loadURL(url);
    return true;
}

bool WebView::onTouchBegan(Touch* touch, Event* event) {
    if (!Widget::onTouchBegan(touch, event)) return false;
    m_dragging = false;
    m_dragStartScroll = m_scrollY;
    return true;
}

void WebView::onTouchMoved(Touch* touch, Event* event) {
    Widget::onTouchMoved(touch, event);
    Vec2 d = touch->getLocation() - m_touchBeganPosition;
    // Once set, this stays set for the touch, so returning to the starting point does not make it
    // a tap again.
    if (!m_dragging && std::hypot(d.x, d.y) >= kTapSlop) m_dragging = true;
    // A finger moving up pulls the page up: the scroll grows with the move in node space.
    if (m_dragging) {
        // Both points are converted so that the page follows the finger in a scaled view too. The
        // offset is counted from the start of the touch: from 100, a move 30 up gives 130.
        Vec2 a = convertToNodeSpace(m_touchBeganPosition), b = convertToNodeSpace(touch->getLocation());
        setScrollY(m_dragStartScroll + (b.y - a.y));
    }
}

void WebView::onTouchEnded(Touch* touch, Event* event) {
    RefPtr<WebView> keep(this);
    // The tap test must come before the base call, which resets m_touchTakenByScroll and runs
    // callbacks that may release or move the view.
    bool tap = !m_dragging && !m_touchTakenByScroll;
    Vec2 at = convertToNodeSpace(touch->getLocation());
    Widget::onTouchEnded(touch, event);
    m_dragging = false;
    if (tap) openLinkAt(at);
}

void WebView::onSizeChanged() {
    Widget::onSizeChanged();
    layoutPage();
}

}  // namespace ui
}  // namespace engine
