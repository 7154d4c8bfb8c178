#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Widget.h"

namespace engine {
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

    void setScalesPageToFit(bool scales) { m_scalesPageToFit = scales; }
    bool getScalesPageToFit() const { return m_scalesPageToFit; }

    void setOnShouldStartLoading(ShouldStartCallback cb) { m_shouldStart = std::move(cb); }
    void setOnDidFinishLoading(Callback cb) { m_didFinish = std::move(cb); }
    void setOnDidFailLoading(Callback cb) { m_didFail = std::move(cb); }

    bool isShownOnScreen() const;

  protected:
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
    // Lets pending completions find out whether the view still exists.
    std::shared_ptr<WebView*> m_token;
};

}  // namespace ui
}  // namespace engine
