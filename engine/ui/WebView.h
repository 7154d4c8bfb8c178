#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/ui/Widget.h"
#include "engine/web/PageModel.h"
#include "engine/web/PageRenderer.h"

namespace engine {

class Texture2D;
namespace web {
class PageWorker;
struct PageLayout;
struct DecodedPicture;
}

namespace ui {

// An embedded web page. The platform view is drawn above the scene graph and only while the widget is on
// the stage and visible (isShownOnScreen()); headless nothing is drawn.
//
// Navigation model: loadURL starts at once (also off the stage), drops the forward history and appends the
// address; goBack/goForward move in the history and load that entry; reload loads the current entry again.
// "http://" and "https://" pages are fetched with the engine's HttpClient: any HTTP answer finishes the
// load (the body becomes getPageContent()), a transport failure or time-out fails it. Other addresses
// (about:, file:, ...) complete as finished in the next frame through the scheduler's main-thread queue.
// Callbacks run on the main thread and get the address that was loaded. A load superseded before it
// completes (or stopped) does not report, and a destroyed view reports nothing. The should-start callback,
// when set, can refuse a load (returning false) before it changes the history.
//
// Pages are drawn by the engine: the fetched HTML and CSS are parsed and laid out by a web::PageRenderer
// (litehtml) to the view's width into a web::PageModel that the software renderer draws inside the view's
// rectangle (one CSS pixel per point; with scalesPageToFit a page wider than the view is scaled down to
// fit). The parse and layout run on the page thread (web::PageWorker), never in a frame: a page that
// arrived shows nothing (getPage() is null, isLayingOut() true) until its first layout is in, a few frames
// later for a big page; a relayout (pictures, a new size) keeps the page as it was until the new one is in.
// Pictures the page uses are fetched with the HttpClient after the page arrived and decoded as textures;
// those that arrive in one frame ask for one more layout together (and while one is in flight they wait as
// one), and each shows with the layout that has its size. Dragging scrolls the page; a tap that does not
// drag follows the link under it through loadURL (so the should-start callback and the history apply).
class WebView : public Widget {
  public:
    using Callback = std::function<void(WebView*, const std::string&)>;
    using ShouldStartCallback = std::function<bool(WebView*, const std::string&)>;

    static WebView* create();
    WebView();
    ~WebView() override;
    const char* getTypeName() const override { return "WebView"; }
    bool isDrawable() const override { return true; }
    void recordDraw(DrawRecorder& recorder, const DrawState& state) override;

    void loadURL(const std::string& url);
    void reload();
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index + 1 < int(m_history.size()); }
    void goBack();
    void goForward();
    void stopLoading();
    // The current history entry ("" before the first load).
    std::string getURL() const;
    bool isLoading() const { return m_loading; }
    const std::vector<std::string>& getHistory() const { return m_history; }
    // Body of the last page fetched over HTTP ("" otherwise).
    const std::string& getPageContent() const { return m_pageContent; }

    // The limits the view's pages are laid out within (web::PageLimits' defaults; the time budget among
    // them). Taken with the first page the view shows.
    void setPageLimits(const web::PageLimits& limits) { m_pageLimits = limits; }

    void setScalesPageToFit(bool scales) { m_scalesPageToFit = scales; }
    bool getScalesPageToFit() const { return m_scalesPageToFit; }

    void setOnShouldStartLoading(ShouldStartCallback cb) { m_shouldStart = std::move(cb); }
    void setOnDidFinishLoading(Callback cb) { m_didFinish = std::move(cb); }
    void setOnDidFailLoading(Callback cb) { m_didFail = std::move(cb); }

    bool isShownOnScreen() const;

    // The laid-out page (null before the first page arrived, until its first layout is in, for a page with
    // no content, and while the view has no size).
    const web::PageModel* getPage() const { return m_page.get(); }
    // Whether a layout asked of the page thread has not come back yet.
    bool isLayingOut() const { return m_layoutAnswered < m_layoutRequested; }
    // Layouts of the current page that came in (a new page starts again at 0).
    int getLayoutCount() const { return m_layoutCount; }
    // Vertical scroll in points from the page's top; kept within [0, getMaxScrollY()].
    float getScrollY() const { return m_scrollY; }
    void setScrollY(float y);
    float getMaxScrollY() const;
    // Page CSS pixels per point of the view (1, or less with scalesPageToFit on a wide page).
    float getPageScale() const { return m_pageScale; }
    // The decoded picture at an absolute address the page uses, or null while it loads or when it failed.
    Texture2D* getPageImage(const std::string& url) const;
    // Pictures of the current page still on their way.
    // Pictures requested, waiting for a request, being decoded, or decoded and not yet laid out.
    int getPendingPictureCount() const {
        return m_picturesInFlight + int(m_pictureQueue.size()) + m_picturesDecoding + int(m_arrived.size()) +
               int(m_awaitingLayout.size());
    }
    // The point of the page (CSS pixels) under a point of the view (node space, y up).
    Vec2 viewToPage(const Vec2& nodePoint) const;
    // Follows the link under a point of the view; false when there is none.
    bool openLinkAt(const Vec2& nodePoint);

  protected:
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onSizeChanged() override;

    void showPage(const std::string& url, const std::string& html);
    // Asks the page thread for a layout at the view's size with `imageSizes` added.
    void layoutPage(std::map<std::string, Size> imageSizes = {});
    void layoutDone(web::PageLayout&& layout);
    void fetchImages();
    void startPictureFetches();
    // Whether a picture that arrived may be decoded: an answer, not over the size limits as its header says,
    // within the page's picture budget (which it then takes). `maxWidth`: the width it is kept at.
    bool acceptPicture(const std::string& url, bool ok, bool cut, const std::vector<char>& data, int& maxWidth);
    void imageArrived(unsigned serial, const std::string& url, bool ok, bool cut, const std::vector<char>& data);
    void pictureDecoded(unsigned serial, const std::string& url, web::DecodedPicture&& picture);
    void layoutArrivedPictures();
    void postArrivedLayout();

    void startLoad(const std::string& url);
    void finishLoad(unsigned serial, const std::string& url, bool ok, std::string content);

    std::vector<std::string> m_history;
    int m_index = -1;
    bool m_loading = false;
    unsigned m_loadSerial = 0;
    bool m_scalesPageToFit = false;
    ShouldStartCallback m_shouldStart;
    Callback m_didFinish, m_didFail;
    std::string m_pageContent;
    // The page's parse and layout on the page thread, made with the first page.
    web::PageLimits m_pageLimits;
    std::unique_ptr<web::PageWorker> m_worker;
    std::unique_ptr<web::PageModel> m_page;
    unsigned m_pageRequest = 0;  // the worker's request that set the current page
    unsigned m_layoutRequested = 0, m_layoutAnswered = 0;
    int m_layoutCount = 0;
    unsigned m_pageSerial = 0;
    bool m_hasPage = false;
    int m_picturesInFlight = 0;
    std::deque<std::string> m_pictureQueue;  // pictures waiting for a free request
    float m_scrollY = 0, m_pageScale = 1;
    // Pictures by address: a null entry is loading or failed.
    std::map<std::string, RefPtr<Texture2D>> m_images;
    // Pictures that arrived since the last layout, with their natural sizes: they are laid out together,
    // once in the next frame, however many arrive in one.
    std::map<std::string, std::pair<RefPtr<Texture2D>, Size>> m_arrived;
    bool m_layoutPosted = false;
    // Pictures whose sizes went with a layout request, shown once a layout answering it is in.
    struct AwaitingLayout {
        unsigned request;
        std::string url;
        RefPtr<Texture2D> texture;
    };
    std::vector<AwaitingLayout> m_awaitingLayout;
    int m_picturesDecoding = 0;
    // Bytes of the page's decoded pictures, within kPictureBudget.
    size_t m_pictureBytes = 0;
    bool m_budgetReported = false;
    bool m_dragging = false;
    float m_dragStartScroll = 0;
    // Lets pending completions find out whether the view still exists.
    std::shared_ptr<WebView*> m_token;
};

}  // namespace ui
}  // namespace engine
