// Pages in a web view against a real HTTP server on loopback: what the page renderer records, what the
// software renderer draws, links, history, scrolling and hostile pages.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/assets/Texture2D.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/event/EventDispatcher.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/render/PngWriter.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/ui/WebView.h"
#include "framework/debug/LayoutDump.h"
#include "support/LobbyPeer.h"
#include "support/MainLoop.h"

using namespace engine;
using engine::ui::WebView;

namespace {

// A PNG of one colour, as a server would send it.
std::string pngOf(int w, int h, const Color4B& c) {
    Canvas canvas(w, h);
    canvas.clear(c);
    // The name holds only the width, so two pictures of one width share a file. The bytes are read
    // back before the function returns, so the later picture may overwrite it.
    std::string path = std::string(KEL_TEST_BINARY_DIR) + "/engine_web_" + std::to_string(w) + ".png";
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning a
    // string can't do.
    EXPECT_TRUE(savePng(canvas, path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

test::Reply html(const std::string& body) {
    test::Reply r(200, body);
    r.contentType = "text/html; charset=utf-8";
    return r;
}

// The tests below rely on this page's numbers and names: the 60 x 40 picture, the 3-pixel blue
// border, the 10-pixel margins. Both addresses are relative, so from /site/index.html they become
// /site/pic/red.png and /site/next.html, the paths that SetUp serves.
const char* kIndex = R"(<html><head><title>Notice</title>
<style>
  body { margin: 0; background: #f0f0f0; }
  h1 { color: #c00000; font-size: 24px; margin: 10px; }
  .box { border: 3px solid #0000ff; margin: 10px; padding: 4px; }
</style></head>
<body>
  <h1>Weekly match 周赛</h1>
  <div class="box"><img src="pic/red.png" width="60" height="40"></div>
  <p style="margin: 10px"><a href="next.html">Next page</a></p>
</body></html>)";

// Gives each test a fresh Director with a 640 x 480 view, an HTTP peer that serves a small site,
// and the log lines in `logs`. A test adds its own routes to `peer`, opens a page with open(),
// then pumps the main loop until settled() holds, since loading and layout both end in later
// frames.
class WebPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setLogToStderr(false);
        setLogHook([this](const std::string& line) { logs.push_back(line); });
        auto* d = Director::getInstance();
        d->reset();
        d->setView(new View(Size(640, 480)));
        scene = Scene::create();
        d->runWithScene(scene);
        d->mainLoop(1.0f / 60);
        peer.route("GET", "/site/index.html", html(kIndex));
        peer.route("GET", "/site/next.html", html("<body><p>The second page</p></body>"));
        test::Reply png(200, pngOf(60, 40, Color4B(255, 0, 0, 255)));
        png.contentType = "image/png";
        peer.route("GET", "/site/pic/red.png", png);
    }
    void TearDown() override {
        // The Director goes first, while the hook still collects what its shutdown logs. The hook
        // must then be cleared, because it holds `this` and the fixture is destroyed right after.
        Director::getInstance()->reset();
        setLogHook(nullptr);
        setLogToStderr(true);
    }

    // A 400 x 300 view at (100, 100) showing `path`, its pictures loaded.
    WebView* open(const std::string& path) {
        auto* web = WebView::create();
        web->setContentSize(Size(400, 300));
        // With the anchor at the lower left corner the view covers world x 100 to 500 and y 100 to
        // 400. The fixed pixel positions in the tests below count on that.
        web->setAnchorPoint(Vec2(0, 0));
        web->setPosition(Vec2(100, 100));
        // Set before loadURL, so that the first load is recorded in `finished` too.
        web->setOnDidFinishLoading([this](WebView*, const std::string& url) { finished.push_back(url); });
        scene->addChild(web);
        web->loadURL(peer.url() + path);
        // Waits for the page and its layout, not for its pictures: a test that needs those waits
        // on getPageImage or getPendingPictureCount itself. A timeout is reported without ending
        // the test, as this function has to return the view.
        EXPECT_TRUE(test::pumpUntil([&] { return settled(web); }));
        EXPECT_NE(web->getPage(), nullptr);
        return web;
    }
    // The page arrived and its layout (on the page thread) is in.
    static bool settled(WebView* web) { return !web->isLoading() && !web->isLayingOut(); }
    // World point of a page point of the view.
    static Vec2 worldOf(WebView* web, float px, float py) {
        // Page y runs down from the page's top and node y runs up from the view's bottom, so y is
        // turned over, scaled and moved by the scroll. In a 300-point view at scale 1 scrolled to
        // 15000, page y 15150 gives 300 - 15150 + 15000 = 150, which is world y 250.
        return web->convertToWorldSpace(
            Vec2(px * web->getPageScale(),
                 web->getContentSize().height - py * web->getPageScale() + web->getScrollY()));
    }
    static Color4B pixelAt(OffscreenTarget& t, const Vec2& world) {
        // World points are design coordinates and the canvas has its own pixels, so the renderer's
        // transform comes first; the cast then drops the fraction.
        Vec2 p = t.renderer().designToPixels().apply(world);
        return t.canvas().pixel(int(p.x), int(p.y));
    }
    static void touch(EventTouch::EventCode code, const Vec2& p) {
        // The event is handled within this call, so the tests read the scroll position, the
        // history or the callback's record on the very next line without pumping a frame.
        Director::getInstance()->getEventDispatcher()->dispatchTouch(code, 0, p);
    }
    bool logged(const std::string& part) const {
        // `logs` grows over the whole test and a match may come from an earlier page, so callers
        // put the page's path or the picture's address into `part`.
        for (const std::string& line : logs)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    test::LobbyPeer peer;
    Scene* scene = nullptr;
    std::vector<std::string> finished, logs;
};

// Follows one page from the recorded model to the drawn pixels: first the items and links with
// their boxes, then the same boxes looked up on the rendered canvas through worldOf, last the text
// dump of the view.
TEST_F(WebPageTest, RendersTextPicturesBordersAndLinks) {
    WebView* web = open("/site/index.html");
    std::string pic = peer.url() + "/site/pic/red.png";
    // The picture arrives after the layout that names it. Without this wait the pixel check in the
    // middle of its box could run before there is anything to draw.
    ASSERT_TRUE(test::pumpUntil([&] { return web->getPageImage(pic) != nullptr; }));
    const web::PageModel* page = web->getPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->url, peer.url() + "/site/index.html");
    EXPECT_EQ(page->title, "Notice");
    EXPECT_EQ(page->images, std::vector<std::string>{pic});
    EXPECT_FALSE(page->capped);

    // findText takes a part of the text and gives the item that holds it. The Latin and the
    // Chinese words come back as one item, so the heading is not split where the script changes.
    const web::PageItem* title = page->findText("周赛");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "Weekly match 周赛");
    EXPECT_EQ(title->color, Color4B(0xc0, 0, 0, 255));
    EXPECT_EQ(title->fontSize, 24);
    EXPECT_TRUE(title->bold);
    auto images = page->itemsOf(web::PageItem::Kind::IMAGE);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->url, pic);
    EXPECT_EQ(images[0]->box.width, 60);
    EXPECT_EQ(images[0]->box.height, 40);
    ASSERT_EQ(page->links.size(), 1u);
    const web::PageLink& link = page->links[0];
    EXPECT_EQ(link.url, peer.url() + "/site/next.html");
    const web::PageItem* linkText = page->findText("Next");
    ASSERT_NE(linkText, nullptr);
    EXPECT_EQ(linkText->text, "Next page");
    EXPECT_TRUE(link.box.contains(linkText->box.x + 2, linkText->box.y + 2));
    EXPECT_TRUE(linkText->underline);
    // The border's four sides and the body background are fills.
    int blue = 0;
    // A border with square corners is one fill for each side; the rounded one in PageParsingTest
    // is a single FRAME item instead.
    for (const web::PageItem* f : page->itemsOf(web::PageItem::Kind::FILL))
        if (f->color == Color4B(0, 0, 255, 255)) ++blue;
    EXPECT_EQ(blue, 4);

    OffscreenTarget t;
    t.render();
    const web::PageRect& ib = images[0]->box;
    EXPECT_EQ(pixelAt(t, worldOf(web, ib.x + ib.width / 2, ib.y + ib.height / 2)), Color4B(255, 0, 0, 255));
    // Dark red pixels of the title inside its run's box, none left of the text.
    int titlePixels = 0;
    for (float y = title->box.y; y < title->box.bottom(); y += 1)
        for (float x = title->box.x; x < title->box.right(); x += 1) {
            // The half-pixel offset samples pixel centres. The title is (192, 0, 0) on (240, 240,
            // 240), so an edge pixel that is half of each is about (216, 120, 120) and fails the
            // green and blue limits: only pixels mostly covered by a letter count.
            Color4B c = pixelAt(t, worldOf(web, x + 0.5f, y + 0.5f));
            if (c.r > 120 && c.g < 90 && c.b < 90) ++titlePixels;
        }
    EXPECT_GT(titlePixels, 40);
    // Page x 2 lies in the heading's 10-pixel margin, where only the body's background shows.
    EXPECT_EQ(pixelAt(t, worldOf(web, 2, title->box.y + title->box.height / 2)),
              Color4B(0xf0, 0xf0, 0xf0, 255));
    // The blue border, just inside the box's left edge.
    web::PageRect boxEdge{};
    // Both upright sides are 3 wide and the last one recorded is kept. Adding 1.5 to its x gives
    // the middle of the stripe, which is blue for either side. With no match the box stays empty
    // at the page's corner, where the pixel check fails.
    for (const web::PageItem* f : page->itemsOf(web::PageItem::Kind::FILL))
        if (f->color == Color4B(0, 0, 255, 255) && f->box.width == 3) boxEdge = f->box;
    EXPECT_EQ(pixelAt(t, worldOf(web, boxEdge.x + 1.5f, boxEdge.y + boxEdge.height / 2)),
              Color4B(0, 0, 255, 255));
    // The dump names what the page shows.
    std::string dump = kel::LayoutDump::dump(web, nullptr, false);
    EXPECT_NE(dump.find(R"("title":"Notice")"), std::string::npos) << dump;
    EXPECT_NE(dump.find(R"("texts":["Weekly match 周赛","Next page"])"), std::string::npos) << dump;
    EXPECT_NE(dump.find(R"("links":[")" + peer.url() + R"(/site/next.html"])"), std::string::npos) << dump;
}

// Walks index, next, back, forward, reload and back again, checking after the steps which page
// shows, what the history holds and which loads were reported as finished.
TEST_F(WebPageTest, LinksNavigateThroughTheHistory) {
    WebView* web = open("/site/index.html");
    std::string index = peer.url() + "/site/index.html", next = peer.url() + "/site/next.html";
    // A copy, since the page that owns the link is replaced when the next one loads.
    const web::PageLink link = web->getPage()->links.at(0);
    Vec2 at = worldOf(web, link.box.x + link.box.width / 2, link.box.y + link.box.height / 2);

    // A refused load leaves the page where it was.
    bool refuse = true;
    std::vector<std::string> asked;
    // The callback holds `refuse` and `asked` by reference, so one callback serves both the
    // refused and the allowed tap. The view outlives these locals until TearDown, so the body must
    // not end with a load about to start.
    web->setOnShouldStartLoading([&](WebView*, const std::string& url) {
        asked.push_back(url);
        return !refuse;
    });
    // BEGAN and ENDED at one point make a tap. The callback is asked once with the resolved
    // address; its false means that no load starts and no history entry is added.
    touch(EventTouch::EventCode::BEGAN, at);
    touch(EventTouch::EventCode::ENDED, at);
    EXPECT_EQ(asked, std::vector<std::string>{next});
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->getHistory().size(), 1u);

    refuse = false;
    touch(EventTouch::EventCode::BEGAN, at);
    touch(EventTouch::EventCode::ENDED, at);
    ASSERT_TRUE(test::pumpUntil([&] { return settled(web); }));
    EXPECT_EQ(web->getHistory(), (std::vector<std::string>{index, next}));
    EXPECT_EQ(finished, (std::vector<std::string>{index, next}));
    ASSERT_NE(web->getPage()->findText("second"), nullptr);
    EXPECT_TRUE(logged("WebView: open link " + next));

    web->goBack();
    ASSERT_TRUE(test::pumpUntil([&] { return settled(web); }));
    EXPECT_EQ(web->getURL(), index);
    EXPECT_NE(web->getPage()->findText("Weekly"), nullptr);
    EXPECT_TRUE(web->canGoForward());
    web->goForward();
    ASSERT_TRUE(test::pumpUntil([&] { return settled(web); }));
    EXPECT_NE(web->getPage()->findText("second"), nullptr);
    // Earlier visits fetched this page too, so only the difference counts: a reload has to ask the
    // server exactly once more.
    size_t fetched = peer.requests("/site/next.html").size();
    web->reload();
    ASSERT_TRUE(test::pumpUntil([&] { return settled(web); }));
    EXPECT_EQ(peer.requests("/site/next.html").size(), fetched + 1);
    // One entry for each finished load: open, link, back, forward, reload. The history keeps its
    // two entries, because going back, going forward and reloading move within it or stay in place
    // and add nothing.
    EXPECT_EQ(finished, (std::vector<std::string>{index, next, index, next, next}));
    EXPECT_EQ(web->getHistory(), (std::vector<std::string>{index, next}));

    // A tap beside any link does nothing.
    web->goBack();
    ASSERT_TRUE(test::pumpUntil([&] { return settled(web); }));
    // Page point (390, 5) is in the top right corner, above the heading and far from the link's
    // paragraph.
    Vec2 beside = worldOf(web, 390, 5);
    touch(EventTouch::EventCode::BEGAN, beside);
    touch(EventTouch::EventCode::ENDED, beside);
    EXPECT_FALSE(web->isLoading());
}

TEST_F(WebPageTest, DragScrollsAndThePageStaysInsideTheView) {
    std::string body = "<body style='margin:0; background:#00ff00'>";
    for (int i = 0; i < 40; ++i)
        body += "<p style='margin:0; height:30px'>Line " + std::to_string(i) + "</p>";
    body += "<div style='height:50px; background:#ff0000'></div></body>";
    peer.route("GET", "/long.html", html(body));
    WebView* web = open("/long.html");
    // The fixed line heights make the sum independent of the font: 40 lines of 30 and a block of
    // 50 are 1250, and a view of 300 leaves 950 to scroll.
    EXPECT_EQ(web->getPage()->height, 40 * 30 + 50);
    EXPECT_EQ(web->getMaxScrollY(), 1250 - 300);

    // Green page inside the view; the scene's clear colour right outside it, above and below.
    scene->addChild(LayerColor::create(Color4B(0, 0, 0, 255)), -1);
    OffscreenTarget t;
    t.render();
    // These points lie one unit inside or outside the view's edges at x 100, y 100 and y 400, so
    // clipping that is off by two already shows.
    EXPECT_EQ(pixelAt(t, Vec2(300, 101)), Color4B(0, 255, 0, 255));
    EXPECT_EQ(pixelAt(t, Vec2(300, 99)), Color4B(0, 0, 0, 255));
    EXPECT_EQ(pixelAt(t, Vec2(300, 401)), Color4B(0, 0, 0, 255));
    EXPECT_EQ(pixelAt(t, Vec2(99, 200)), Color4B(0, 0, 0, 255));

    // Dragging up by 200 points scrolls 200 down; past the end it stops at the bottom.
    touch(EventTouch::EventCode::BEGAN, Vec2(300, 150));
    for (int i = 1; i <= 4; ++i)
        touch(EventTouch::EventCode::MOVED, Vec2(300, 150 + 50 * i));
    touch(EventTouch::EventCode::ENDED, Vec2(300, 350));
    // The four moves of 50 add up to the full 200: no part of the drag is lost before scrolling
    // starts, and ENDED at the last point adds nothing.
    EXPECT_FLOAT_EQ(web->getScrollY(), 200);
    // Each drag covers 270. From 200 the third one would reach 1010, past the limit of 950, and
    // the rest push against the end.
    for (int k = 0; k < 6; ++k) {
        touch(EventTouch::EventCode::BEGAN, Vec2(300, 120));
        touch(EventTouch::EventCode::MOVED, Vec2(300, 390));
        touch(EventTouch::EventCode::ENDED, Vec2(300, 390));
    }
    EXPECT_FLOAT_EQ(web->getScrollY(), web->getMaxScrollY());
    EXPECT_TRUE(web->getHistory().size() == 1u);  // drags are not taps
    t.render();
    // The red block at the page's end shows at the view's bottom, and not below it.
    EXPECT_EQ(pixelAt(t, Vec2(300, 120)), Color4B(255, 0, 0, 255));
    EXPECT_EQ(pixelAt(t, Vec2(300, 99)), Color4B(0, 0, 0, 255));
    // At the end of the page its last 50 pixels, the red block, lie at world y 100 to 150. So 120
    // is red, and 170 is in the last green line, to the right of its short text.
    EXPECT_EQ(pixelAt(t, Vec2(300, 170)), Color4B(0, 255, 0, 255));
}

TEST_F(WebPageTest, WidePagesScaleToFitWhenAsked) {
    peer.route("GET", "/wide.html",
               html("<body style='margin:0'><div style='width:800px; height:100px; background:#0000ff'></div>"
                    "<p><a href='x.html'>x</a></p></body>"));
    WebView* web = open("/wide.html");
    EXPECT_EQ(web->getPage()->width, 800);
    EXPECT_EQ(web->getPageScale(), 1);
    web->setScalesPageToFit(true);
    web->reload();
    ASSERT_TRUE(test::pumpUntil([&] { return settled(web); }));
    // The page is 800 wide and the view 400, so the scale is 400 / 800.
    EXPECT_EQ(web->getPageScale(), 0.5f);

    // A view without a size lays its page out once it gets one.
    auto* sizeless = WebView::create();
    scene->addChild(sizeless);
    sizeless->loadURL(peer.url() + "/wide.html");
    ASSERT_TRUE(test::pumpUntil([&] { return settled(sizeless); }));
    // The load ends and the view counts as settled, but with no width there is nothing to lay out
    // for, so there is no page. Setting the size below starts the layout without a second load.
    EXPECT_EQ(sizeless->getPage(), nullptr);
    sizeless->setContentSize(Size(200, 100));
    ASSERT_TRUE(test::pumpUntil([&] { return settled(sizeless); }));
    ASSERT_NE(sizeless->getPage(), nullptr);
    EXPECT_EQ(sizeless->getPage()->links.size(), 1u);
    OffscreenTarget t;
    t.render();
    // The 800-pixel block fills the 400-point view's width and half of its 100 pixels' height.
    EXPECT_EQ(pixelAt(t, Vec2(495, 355)), Color4B(0, 0, 255, 255));
    // At scale 0.5 the block covers world y 350 to 400. World y 345 is page y (400 - 345) / 0.5 =
    // 110, below the block's 100 pixels, while x 495 is page x 790, still within its 800.
    EXPECT_NE(pixelAt(t, Vec2(495, 345)), Color4B(0, 0, 255, 255));
    // Taps find links in page pixels.
    const web::PageLink link = web->getPage()->links.at(0);
    // openLinkAt takes a point in the view, with y up from its bottom, so the page point is scaled
    // and turned over by hand; adding 1 keeps it inside the link's box. The address changes as the
    // load starts, so nothing waits for a reply.
    EXPECT_TRUE(web->openLinkAt(Vec2((link.box.x + 1) * 0.5f, 300 - (link.box.y + 1) * 0.5f)));
    EXPECT_EQ(web->getURL(), peer.url() + "/x.html");
}

// Sends pages that are too deep, too long or malformed through one view. Each has to end in a page
// with its text still found or a log line that names the limit, and the view has to go on working
// for the next one.
TEST_F(WebPageTest, HostilePagesAreCappedAndLogged) {
    std::string deep;
    // None of the 100000 tags is closed, so the text at the end sits at the deepest point. Finding
    // it shows that tags past the limit are dropped but their text is kept.
    for (int i = 0; i < 50000; ++i)
        deep += "<div><span>";
    deep += "bottom";
    std::string huge(3 << 20, 'x');
    std::string malformed =
        "<body><p style='font-size:100000px; width:99999999px'>big</p><table><tr><td><<>>"
        "</b></i><img src=><a href=>a</a><div style='color:'><<<x";
    for (int i = 0; i < 200; ++i)
        malformed += "<img src='i" + std::to_string(i) + ".png'>";
    peer.route("GET", "/deep.html", html(deep));
    peer.route("GET", "/huge.html", html("<p>" + huge));
    peer.route("GET", "/bad.html", html(malformed));

    WebView* web = open("/deep.html");
    EXPECT_TRUE(web->getPage()->capped);
    EXPECT_NE(web->getPage()->findText("bottom"), nullptr);
    // The closing bracket is left out of the search because the log may list further reasons after
    // the first, as in "size, elements".
    EXPECT_TRUE(logged("WebView: page " + peer.url() + "/deep.html cut to the renderer's limits (depth"));

    web->loadURL(peer.url() + "/huge.html");
    ASSERT_TRUE(test::pumpUntil([&] { return settled(web); }, std::chrono::seconds(30)));
    EXPECT_TRUE(web->getPage()->capped);
    EXPECT_TRUE(logged("/huge.html cut to the renderer's limits (size"));

    web->loadURL(peer.url() + "/bad.html");
    ASSERT_TRUE(test::pumpUntil([&] { return settled(web); }));
    const web::PageItem* big = web->getPage()->findText("big");
    ASSERT_NE(big, nullptr);
    EXPECT_LE(big->fontSize, 160);
    EXPECT_EQ(web->getPage()->images.size(), 64u);
    EXPECT_TRUE(logged("/bad.html shows only its first 64 pictures"));
    OffscreenTarget t;
    t.render();  // draws without trouble

    // Pictures that are missing or no pictures are logged and left out; a view that goes away while its
    // pictures load hears nothing of them.
    peer.route("GET", "/i5.png", test::Reply(200, "not a picture at all"));
    // The reload fetches the pictures anew, now with i5.png answered by bytes that are no picture
    // and the others still without a route. Both i1 and i5 are among the first 64, so each is
    // asked for and gives its own log line.
    web->reload();
    ASSERT_TRUE(test::pumpUntil([&] { return settled(web) && web->getPendingPictureCount() == 0; }));
    EXPECT_TRUE(logged("WebView: picture " + peer.url() + "/i5.png can't be decoded"));
    EXPECT_TRUE(logged("WebView: can't load picture " + peer.url() + "/i1.png"));
    EXPECT_EQ(web->getPageImage(peer.url() + "/i5.png"), nullptr);
    web->reload();
    // Waits for the layout only, so pictures can still be on their way when the view is removed.
    // The pumping afterwards gives their answers time to arrive, and `web` is not touched again.
    ASSERT_TRUE(test::pumpUntil([&] { return settled(web); }));
    web->removeFromParent();
    test::pumpFor(std::chrono::milliseconds(200));
}

}  // namespace

TEST_F(WebPageTest, NestedTablesAndStrayClosingTagsAreCutBeforeLayout) {
    // Table layout takes time exponential in nesting depth; stray closing tags close nothing for the parser.
    std::string tables, stray;
    for (int i = 0; i < 128; ++i)
        tables += "<table><tr><td>";
    tables += "cell";
    // A cap that let every closing tag lower the depth would count each "<div></b>" as one up and
    // one down and stay near zero, while the parser goes 19000 levels deep.
    for (int i = 0; i < 19000; ++i)
        stray += "<div></b>";
    stray += "end";
    peer.route("GET", "/tables.html", html(tables));
    peer.route("GET", "/stray.html", html(stray));
    // The length is given because a string built from the bare literal would end at the NUL: 3 + 6
    // + 1 + 5 + 4 = 19 bytes.
    peer.route("GET", "/nul.html", html(std::string("<p>before\0after</p>", 19)));

    WebView* web = open("/tables.html");
    EXPECT_TRUE(web->getPage()->capped);
    EXPECT_NE(web->getPage()->findText("cell"), nullptr);
    EXPECT_TRUE(logged("/tables.html cut to the renderer's limits (nested tables)"));

    web->loadURL(peer.url() + "/stray.html");
    ASSERT_TRUE(test::pumpUntil([&] { return settled(web); }));
    EXPECT_NE(web->getPage()->findText("end"), nullptr);
    EXPECT_TRUE(logged("/stray.html cut to the renderer's limits (depth)"));

    // A NUL byte does not end the page.
    web->loadURL(peer.url() + "/nul.html");
    ASSERT_TRUE(test::pumpUntil([&] { return settled(web); }));
    const web::PageItem* text = web->getPage()->findText("after");
    ASSERT_NE(text, nullptr);
    // The NUL becomes U+FFFD, three bytes in UTF-8. The literal is split because the "a" of
    // "after" is a hex digit and would be read as part of the last escape.
    EXPECT_NE(text->text.find("before\xEF\xBF\xBD" "after"), std::string::npos);
}

TEST_F(WebPageTest, PicturesAreKeptAtTheViewsWidthWithinThePagesBudget) {
    // 400 x 4096 pictures take 6.25 MB each: ten fit the 64 MB budget of a page, the rest are left out.
    test::Reply tall(200, pngOf(400, 4096, Color4B(0, 255, 0, 255)));
    tall.contentType = "image/png";
    test::Reply wide(200, pngOf(1600, 100, Color4B(255, 0, 0, 255)));
    wide.contentType = "image/png";
    // A GIF picture shows its first frame: 1 x 1 blue.
    const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF,
                                 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};
    test::Reply gifReply(200, std::string(reinterpret_cast<const char*>(gif), sizeof gif));
    gifReply.contentType = "image/gif";
    std::string page = "<body style='margin:0'><img src='wide.png'><img src='dot.gif' width=50 height=50>";
    // The pictures share their bytes but not their addresses, so each is fetched and counted
    // against the budget by itself.
    for (int i = 0; i < 16; ++i) {
        peer.route("GET", "/pics/tall" + std::to_string(i) + ".png", tall);
        page += "<img src='tall" + std::to_string(i) + ".png'>";
    }
    peer.route("GET", "/pics/wide.png", wide);
    peer.route("GET", "/pics/dot.gif", gifReply);
    peer.route("GET", "/pics/index.html", html(page));

    WebView* web = open("/pics/index.html");
    ASSERT_TRUE(test::pumpUntil([&] { return web->getPendingPictureCount() == 0; }, std::chrono::seconds(30)));
    Texture2D* wideTex = web->getPageImage(peer.url() + "/pics/wide.png");
    ASSERT_NE(wideTex, nullptr);
    EXPECT_EQ(wideTex->getPixelsWide(), 400);  // kept at the view's width ...
    // 1600 x 100 brought down to a width of 400 is a quarter of each side, hence 25.
    EXPECT_EQ(wideTex->getPixelsHigh(), 25);
    EXPECT_EQ(web->getPage()->width, 1600);  // ... and laid out at its own
    Texture2D* dot = web->getPageImage(peer.url() + "/pics/dot.gif");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->getPixel(0, 0), Color4B(0, 0, 255, 255));
    int shown = 0;
    for (int i = 0; i < 16; ++i)
        shown += web->getPageImage(peer.url() + "/pics/tall" + std::to_string(i) + ".png") != nullptr;
    // Ten take 62.5 MB and an eleventh would make 68.75. The wide picture needs only 400 x 25 x 4
    // = 40000 bytes, so it fits beside them. Only the number is checked, not which ten.
    EXPECT_EQ(shown, 10);
    EXPECT_TRUE(logged("WebView: page " + peer.url() + "/pics/index.html is over its picture budget of 64 MB"));
    OffscreenTarget t;
    t.render();
}

TEST_F(WebPageTest, ASmallBackgroundTileCoversALongPage) {
    // An 8 x 8 tile behind a page 20000 pixels high is one item, drawn wherever the view is scrolled.
    test::Reply tile(200, pngOf(8, 8, Color4B(0, 0, 255, 255)));
    tile.contentType = "image/png";
    peer.route("GET", "/bg/t.png", tile);
    peer.route("GET", "/bg/index.html",
               html("<body style='margin:0; background:url(t.png)'><div style='height:20000px'>x</div>"));
    WebView* web = open("/bg/index.html");
    ASSERT_TRUE(test::pumpUntil([&] { return web->getPendingPictureCount() == 0; }));
    EXPECT_EQ(web->getPage()->itemsOf(web::PageItem::Kind::IMAGE).size(), 1u);
    web->setScrollY(15000);
    OffscreenTarget t;
    t.render();
    // At scroll 15000 the view shows page y 15000 to 15300, so both points are on screen, at world
    // y 250 and 110. The page's only letter is at its top, out of sight.
    EXPECT_EQ(pixelAt(t, worldOf(web, 200, 15150)), Color4B(0, 0, 255, 255));
    EXPECT_EQ(pixelAt(t, worldOf(web, 390, 15290)), Color4B(0, 0, 255, 255));
}

TEST_F(WebPageTest, ABigPageLaysOutOffTheFrameAndItsViewMayGoMeanwhile) {
    std::string big = "<body>";
    // A paragraph is less than 100 bytes, so stopping 200 short of 1 MiB keeps the whole page just
    // under it.
    for (int i = 0; big.size() < (1 << 20) - 200; ++i)
        big += "<p>Paragraph " + std::to_string(i) + " 这是一段中文文字 with some words in Latin letters.</p>";
    peer.route("GET", "/big.html", html(big));
    // Built by hand because open() waits for the layout too, and this test looks at the state
    // between arrival and layout. The limits are set before the load so that they apply to this
    // page.
    auto* web = WebView::create();
    web::PageLimits generous;
    generous.maxLayoutSeconds = 120;  // a sanitizer build takes longer than the 2 s of the game
    web->setPageLimits(generous);
    web->setContentSize(Size(400, 300));
    scene->addChild(web);
    web->loadURL(peer.url() + "/big.html");
    ASSERT_TRUE(test::pumpUntil([&] { return !web->isLoading(); }, std::chrono::seconds(30)));
    // The frame the page arrived in only handed it to the page thread; frames go on drawing the empty view.
    EXPECT_TRUE(web->isLayingOut());
    EXPECT_EQ(web->getPage(), nullptr);
    OffscreenTarget t;
    t.render();
    int frames = 0;
    // The comma operator counts how often the condition is asked. More than two rounds mean that
    // the main loop kept running while the page thread worked.
    ASSERT_TRUE(test::pumpUntil([&] { return ++frames, settled(web); }, std::chrono::seconds(60)));
    EXPECT_GT(frames, 2);
    ASSERT_NE(web->getPage(), nullptr);
    EXPECT_NE(web->getPage()->findText("Paragraph 0 "), nullptr);
    EXPECT_EQ(web->getLayoutCount(), 1);
    web->setScrollY(5000);
    EXPECT_EQ(web->getScrollY(), 5000);
    t.render();

    // A view destroyed while its page lays out hears nothing more, and the page thread is free for the next
    // view at once.
    web->reload();
    ASSERT_TRUE(test::pumpUntil([&] { return !web->isLoading(); }, std::chrono::seconds(30)));
    // Makes sure the view is removed in the middle of a layout; without it the steps below would
    // pass even if nothing had to be stopped.
    ASSERT_TRUE(web->isLayingOut());
    web->removeFromParent();
    test::pumpFor(std::chrono::milliseconds(100));
    // open() waits only as long as pumpUntil does by default, so the layout of the removed view
    // must have made way by then.
    WebView* next = open("/site/next.html");
    EXPECT_NE(next->getPage()->findText("second"), nullptr);
}
