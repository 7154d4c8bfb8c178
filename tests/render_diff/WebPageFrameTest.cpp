// A web page in a web view (fills, rounded frames, text runs in several styles, a picture, a scrolled and
// a turned view), served by a real HTTP server on loopback.
#include <fstream>
#include <sstream>

#include "RenderDiffSupport.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/ui/WebView.h"
#include "support/LobbyPeer.h"
#include "support/MainLoop.h"

using namespace engine;
using engine::ui::WebView;

namespace {

// The picture goes through a file because savePng writes to a path; the bytes read back become the
// body of the server's reply.
std::string pngOf(int w, int h) {
    Canvas canvas(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = canvas.data() + size_t(y) * size_t(canvas.pitch()) + size_t(x) * 4;
            // Multiplying before dividing keeps the integer ramp: at width 80 the last column
            // gives 79 * 255 / 80 = 251.
            p[0] = uint8_t(x * 255 / w), p[1] = uint8_t(y * 255 / h), p[2] = 90, p[3] = 255;
        }
    std::string path = std::string(KEL_TEST_BINARY_DIR) + "/render_diff_web_picture.png";
    EXPECT_TRUE(savePng(canvas, path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The relative pic.png resolves against /site/index.html to /site/pic.png, the second route in
// SetUp. Its 80 x 50 equals the size of the served picture. The link's target has no route, as the
// test never follows it.
const char* kPage = R"(<html><head><title>Notice</title>
<style>
  body { margin: 0; background: #fafaf0; }
  h1 { color: #c00000; font-size: 26px; margin: 10px; }
  .box { border: 4px solid #2040ff; border-radius: 12px; margin: 10px; padding: 6px; background: #ffe0a0; }
  .pill { background: #20a060; border-radius: 10px; color: white; padding: 4px 10px; margin: 10px; }
  b { font-weight: bold; }
</style></head>
<body>
  <h1>Weekly match 周赛</h1>
  <div class="box"><img src="pic.png" width="80" height="50"> <b>Bold</b> <u>under</u> <s>struck</s></div>
  <div class="pill">Prize pool 10,000</div>
  <p style="margin: 10px"><a href="next.html">Next page</a> and a longer paragraph that wraps over more
  than one line inside the view so that the page is taller than the view and scrolls.</p>
  <ul><li>first</li><li>second</li></ul>
</body></html>)";

class WebPageFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        setLogToStderr(false);
        auto* d = Director::getInstance();
        d->reset();
        d->setView(new View(Size(640, 480)));
        scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(30, 40, 50, 255)));
        d->runWithScene(scene);
        // One frame with the bare scene, so that it is running before open() adds views to it.
        d->mainLoop(1.0f / 60);
        test::Reply page(200, kPage);
        page.contentType = "text/html; charset=utf-8";
        // Both routes must stand before open() loads the page, since the picture is requested as a
        // result of that load.
        peer.route("GET", "/site/index.html", page);
        test::Reply png(200, pngOf(80, 50));
        png.contentType = "image/png";
        peer.route("GET", "/site/pic.png", png);
    }
    // The reset runs while the peer member still exists, as members are destroyed only after
    // TearDown.
    void TearDown() override {
        Director::getInstance()->reset();
        setLogToStderr(true);
    }
    WebView* open(float x, float y) {
        auto* web = WebView::create();
        web->setContentSize(Size(300, 200));
        web->setAnchorPoint(Vec2(0, 0));
        // With the anchor at (0, 0) this is the lower left corner: the views at x 10 and 330, each
        // 300 wide, leave 20 between them and 10 at the frame's sides.
        web->setPosition(Vec2(x, y));
        scene->addChild(web);
        web->loadURL(peer.url() + "/site/index.html");
        // Loading, layout and pictures finish separately, so all three are awaited; a frame taken
        // earlier would depend on the machine's speed. The checks are EXPECT because ASSERT cannot
        // be used in a function that returns a value.
        EXPECT_TRUE(test::pumpUntil(
            [&] { return !web->isLoading() && !web->isLayingOut() && web->getPendingPictureCount() == 0; }));
        EXPECT_NE(web->getPage(), nullptr);
        return web;
    }
    test::LobbyPeer peer;
    Scene* scene = nullptr;
};

TEST_F(WebPageFrame, MatchesTheReference) {
    open(10, 260);
    WebView* scrolled = open(330, 260);
    // Scrolled only after open() has waited for the layout, when the height of the page is known.
    scrolled->setScrollY(60);
    WebView* turned = open(120, 20);
    turned->setRotation(6);
    turned->setOpacity(200);
    // One more frame after the scroll, turn and fade, so that the views are updated with them
    // before the picture is taken.
    Director::getInstance()->mainLoop(1.0f / 60);
    renderdiff::checkScene("webview_pages", 640, 480);
}

}  // namespace
