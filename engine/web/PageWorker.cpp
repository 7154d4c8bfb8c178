#include "engine/web/PageWorker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/assets/FontCache.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"

namespace engine {
namespace web {

namespace {
using Clock = std::chrono::steady_clock;
}

// What waits for the thread: requests merged since the thread last took one.
struct Request {
    unsigned serial = 0;
    bool newPage = false;
    std::string html, url;
    std::map<std::string, Size> imageSizes;
    bool layout = false;
    float width = 0, height = 0;
    unsigned generation = 0;  // of the page it is for
    int mainDefaultFace = -1;  // the default font's face id in the shared FontCache
};

struct PageWorker::Session {
    explicit Session(const PageLimits& l, std::weak_ptr<Done> d) : limits(l), done(std::move(d)) {}
    const PageLimits limits;
    const std::weak_ptr<Done> done;
    // Under Shared::mutex.
    Request pending;
    bool hasPending = false, queued = false, running = false;
    // Read by the thread while it works, to stop early.
    std::atomic<bool> closed{false};
    std::atomic<unsigned> generation{0};
    // The thread's alone.
    std::unique_ptr<PageRenderer> renderer;
    std::string url;  // of the page it holds
};

// The page thread: one for the process, started with the first page and never joined (like the picture
// decoder's); it owns the FontCache it measures with.
struct PageWorker::Shared {
    static Shared& instance() {
        static Shared* shared = new Shared();
        return *shared;
    }

    // Queues a session that has work (or is closed and holds a page to drop); under `mutex`.
    void wakeLocked(const std::shared_ptr<Session>& s) {
        if (s->queued || s->running) return;
        s->queued = true;
        ready.push_back(s);
        wake.notify_one();
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Session>> ready;
    Scheduler* scheduler;

  private:
    Shared() : scheduler(Director::getInstance()->getScheduler()) {
        std::thread([this] { run(); }).detach();
    }

    void run() {
        std::unique_ptr<FontCache> fonts = FontCache::createSeparate();
        for (;;) {
            std::shared_ptr<Session> s;
            Request job;
            bool work = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return !ready.empty(); });
                s = std::move(ready.front());
                ready.pop_front();
                s->queued = false;
                if (!s->closed && s->hasPending) {
                    job = std::move(s->pending);
                    s->pending = Request();
                    s->hasPending = false;
                    s->running = work = true;
                }
            }
            if (!work) {
                if (s->closed) s->renderer.reset();  // a closed session's page goes here, off the main thread
                continue;
            }
            execute(*s, job, *fonts);
            std::lock_guard<std::mutex> lock(mutex);
            s->running = false;
            if (s->hasPending || s->closed) wakeLocked(s);
        }
    }

    void execute(Session& s, Request& job, FontCache& fonts) {
        auto start = Clock::now();
        auto deadline = start + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(s.limits.maxLayoutSeconds));
        bool timedOut = false;
        // Stops the work once the view is gone, a newer page replaced this one, or time is up.
        auto expired = [&s, &job, &timedOut, deadline] {
            if (s.closed.load(std::memory_order_relaxed) ||
                s.generation.load(std::memory_order_relaxed) != job.generation)
                return true;
            if (Clock::now() > deadline) timedOut = true;
            return timedOut;
        };
        auto result = std::make_shared<PageLayout>();
        result->request = job.serial;
        if (job.newPage) {
            s.url = job.url;
            if (job.html.empty()) {
                s.renderer.reset();
            } else {
                if (!s.renderer) s.renderer = PageRenderer::create(s.limits);
                PageRenderer& r = *s.renderer;
                r.setLogSink([result](const std::string& line) { result->logLines.push_back(line); });
                // Glyphs name the shared instance's faces: every face a page measures with is the default
                // font (it has the Chinese glyphs too) unless the page names a font file, which the main
                // thread then looks up by its path (a negative id here, see adoptFaces).
                int mainDefault = job.mainDefaultFace;
                r.setFonts(&fonts, [&fonts, mainDefault](int face) {
                    if (fonts.getFacePath(face) == FontCache::defaultFontPath()) return mainDefault;
                    return -2 - face;
                });
                r.setBudget(expired);
                r.setPage(job.html, job.url);
            }
        }
        if (s.renderer) {
            PageRenderer& r = *s.renderer;
            r.setLogSink([result](const std::string& line) { result->logLines.push_back(line); });
            if (!r.abandoned()) r.setBudget(expired);  // the message an abandoned page shows has none
            for (const auto& [url, size] : job.imageSizes)
                r.setImageSize(url, size);
            if (job.layout) {
                result->model = std::make_unique<PageModel>(r.layout(job.width, job.height));
                collectForeignFaces(*result->model, fonts, *result);
            }
            result->abandoned = r.abandoned() && timedOut;
            r.setBudget(nullptr);
            r.setLogSink(nullptr);
        }
        result->seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (result->abandoned)
            result->logLines.push_back(stringFormat(
                "WebView: page %s took more than %g s to lay out; it was abandoned and shows a message",
                s.url.c_str(), s.limits.maxLayoutSeconds));
        if (s.closed || s.generation != job.generation) return;  // nobody wants it
        if (!job.layout && result->logLines.empty()) return;
        std::weak_ptr<Done> done = s.done;
        scheduler->performFunctionInMainThread([done, result] {
            auto d = done.lock();
            if (!d) return;
            adoptFaces(*result);
            (*d)(std::move(*result));
        });
    }

    // Faces the model names by the worker's ids (font files a page names) are written as -2 - id; their
    // paths go with the model, for the main thread to look up.
    static void collectForeignFaces(const PageModel& model, FontCache& fonts, PageLayout& result) {
        int highest = -1;
        for (const PageItem& item : model.items)
            for (const PageGlyph& g : item.glyphs)
                if (g.face <= -2) highest = std::max(highest, -2 - g.face);
        for (int face = 0; face <= highest; ++face)
            result.foreignFaces.push_back(fonts.getFacePath(face));
    }
    // On the main thread: the foreign faces by the shared instance's ids.
    static void adoptFaces(PageLayout& result) {
        if (result.foreignFaces.empty() || !result.model) return;
        std::vector<int> ids;
        for (const std::string& path : result.foreignFaces)
            ids.push_back(FontCache::getInstance()->faceForPath(path));
        for (PageItem& item : result.model->items)
            for (PageGlyph& g : item.glyphs)
                if (g.face <= -2 && size_t(-2 - g.face) < ids.size()) g.face = ids[size_t(-2 - g.face)];
        result.foreignFaces.clear();
    }
};

PageWorker::PageWorker(Done done, const PageLimits& limits)
    : m_done(std::make_shared<Done>(std::move(done))), m_session(std::make_shared<Session>(limits, m_done)) {}

PageWorker::~PageWorker() {
    m_done.reset();  // nothing is delivered from here on
    Shared& shared = Shared::instance();
    std::lock_guard<std::mutex> lock(shared.mutex);
    m_session->closed = true;
    m_session->hasPending = false;
    shared.wakeLocked(m_session);  // the thread drops the page (after the work in flight, which stops)
}

unsigned PageWorker::setPage(std::string html, std::string url, float width, float height) {
    return submit(true, std::move(html), std::move(url), width, height, {});
}

unsigned PageWorker::relayout(float width, float height, std::map<std::string, Size> imageSizes) {
    return submit(false, std::string(), std::string(), width, height, std::move(imageSizes));
}

unsigned PageWorker::submit(bool newPage, std::string html, std::string url, float width, float height,
                            std::map<std::string, Size> imageSizes) {
    unsigned serial = ++m_requests;
    int mainDefault = FontCache::getInstance()->faceForPath(FontCache::defaultFontPath());
    Shared& shared = Shared::instance();
    std::lock_guard<std::mutex> lock(shared.mutex);
    Session& s = *m_session;
    Request& r = s.pending;
    if (newPage) {
        // What waited for the old page is dropped; its layout in flight sees the new generation and stops.
        r = Request();
        r.newPage = true;
        r.html = std::move(html);
        r.url = std::move(url);
        r.generation = ++s.generation;
    } else {
        if (!s.hasPending) r = Request();
        r.generation = s.generation;
        for (auto& [u, size] : imageSizes)
            r.imageSizes[u] = size;
    }
    r.serial = serial;
    r.mainDefaultFace = mainDefault;
    if (width >= 1 && height >= 1) {
        r.width = width;
        r.height = height;
        r.layout = true;
    }
    s.hasPending = true;
    shared.wakeLocked(m_session);
    return serial;
}

}  // namespace web
}  // namespace engine
