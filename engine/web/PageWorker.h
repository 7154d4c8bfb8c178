#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/web/PageModel.h"
#include "engine/web/PageRenderer.h"

namespace engine {
class Scheduler;
namespace web {

// A finished layout, handed to the main thread.
struct PageLayout {
    unsigned request = 0;               // the newest request it answers (requests count up from 1)
    std::unique_ptr<PageModel> model;   // null when the request laid nothing out (a view without a size)
    bool abandoned = false;             // the page ran over its time budget and shows a message instead
    double seconds = 0;                 // the worker's time for it, parse included
    std::vector<std::string> logLines;  // what the renderer logged, for the main thread to log
    std::vector<std::string> foreignFaces;  // font paths by the thread's face id (-2 - id in glyphs), if any
};

// A page's parse and layout off the main thread. Each web view has one PageWorker: the page's litehtml
// document lives on the page thread, one thread for the process that serves every view's requests in turn
// (a phone shows one page at a time, and one thread keeps a hostile page to one core). Requests are
// coalesced: while one is being worked on, newer ones wait as one (the newest size, every picture size
// that came), so a burst of pictures or resizes costs at most one more layout; a new page drops what waits
// for the old one and stops its layout in flight. Each finished layout comes back through `done` on the
// main thread (the scheduler's queue), never after the PageWorker is destroyed; destroying it stops the
// work in flight and the thread drops the page. A parse and layout that takes longer than the limits'
// maxLayoutSeconds is abandoned with a log line, and the page shows kAbandonedPageText.
//
// The thread measures text with a FontCache of its own (FontCache::createSeparate); the face ids of the
// models it hands back are the shared instance's, as the drawing wants.
class PageWorker {
  public:
    using Done = std::function<void(PageLayout&&)>;
    explicit PageWorker(Done done, const PageLimits& limits = PageLimits());
    ~PageWorker();
    PageWorker(const PageWorker&) = delete;
    PageWorker& operator=(const PageWorker&) = delete;

    // A new page ("" for none), parsed and then laid out `width` x `height` CSS pixels (not laid out when
    // the width or height is below 1). Returns the request's number.
    unsigned setPage(std::string html, std::string url, float width, float height);
    // Lays the page out again at this size, with the natural sizes of pictures that arrived (absolute
    // address) added to those it knows.
    unsigned relayout(float width, float height, std::map<std::string, Size> imageSizes = {});

    struct Shared;
    struct Session;

  private:
    unsigned submit(bool newPage, std::string html, std::string url, float width, float height,
                    std::map<std::string, Size> imageSizes);

    std::shared_ptr<Done> m_done;
    std::shared_ptr<Session> m_session;
    unsigned m_requests = 0;
};

}  // namespace web
}  // namespace engine
