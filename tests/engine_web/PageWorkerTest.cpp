// The page thread: requests that come while it lays out merge into one more layout, a new page stops the
// old one's, and a page over its time budget is abandoned for a message with a log line.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/scene/Scene.h"
#include "engine/web/PageWorker.h"
#include "support/MainLoop.h"

using namespace engine;
using namespace engine::web;

namespace {

// About 1 MB of paragraphs: its parse and layout take far longer than a frame.
std::string bigPage(const std::string& pictures = "") {
    std::string page = "<html><body>" + pictures;
    for (int i = 0; page.size() < (1 << 20) - 200; ++i)
        page += "<p>Paragraph " + std::to_string(i) + " 这是一段中文文字 with some words in Latin letters.</p>";
    return page + "</body></html>";
}

class PageWorkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* d = Director::getInstance();
        d->reset();
        d->setView(new View(Size(640, 480)));
        d->runWithScene(Scene::create());
    }
    void TearDown() override { Director::getInstance()->reset(); }

    // A budget far over the 2 s of the game: a sanitizer build lays the big page out that much slower.
    static PageLimits generous() {
        PageLimits limits;
        limits.maxLayoutSeconds = 120;
        return limits;
    }
    std::unique_ptr<PageWorker> worker(const PageLimits& limits = generous()) {
        return std::make_unique<PageWorker>([this](PageLayout&& l) { layouts.push_back(std::move(l)); }, limits);
    }
    bool answered(unsigned request) const { return !layouts.empty() && layouts.back().request >= request; }

    std::vector<PageLayout> layouts;
};

TEST_F(PageWorkerTest, RequestsDuringALayoutMergeIntoOneMore) {
    std::string pictures;
    for (int i = 0; i < 8; ++i)
        pictures += "<img src='p" + std::to_string(i) + ".png'>";
    auto w = worker();
    w->setPage(bigPage(pictures), "http://host/big.html", 400, 300);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the thread is on it
    unsigned last = 0;
    for (int i = 0; i < 8; ++i)
        last = w->relayout(400, 300, {{"http://host/p" + std::to_string(i) + ".png", Size(30, 20 + float(i))}});
    ASSERT_TRUE(test::pumpUntil([&] { return answered(last); }, std::chrono::seconds(60)));
    // One layout for the page and one for all the pictures; on a machine so loaded that the thread had not
    // begun within the wait, the page and its pictures are one layout.
    ASSERT_GE(layouts.size(), 1u);
    ASSERT_LE(layouts.size(), 2u);
    if (layouts.size() == 2) {
        EXPECT_EQ(layouts[0].request, 1u);
        ASSERT_NE(layouts[0].model, nullptr);
        EXPECT_NE(layouts[0].model->findText("Paragraph 0 "), nullptr);
    }
    // The last layout has every picture's size.
    ASSERT_NE(layouts.back().model, nullptr);
    std::vector<float> heights;
    for (const PageItem* image : layouts.back().model->itemsOf(PageItem::Kind::IMAGE))
        heights.push_back(image->box.height);
    EXPECT_EQ(heights, (std::vector<float>{20, 21, 22, 23, 24, 25, 26, 27}));
    EXPECT_FALSE(layouts.back().abandoned);
}

TEST_F(PageWorkerTest, ANewPageStopsTheOldOnesLayoutAndAGoneWorkerHearsNothing) {
    auto w = worker();
    w->setPage(bigPage(), "http://host/big.html", 400, 300);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    unsigned small = w->setPage("<p>small page</p>", "http://host/small.html", 400, 300);
    ASSERT_TRUE(test::pumpUntil([&] { return answered(small); }, std::chrono::seconds(60)));
    ASSERT_EQ(layouts.size(), 1u);  // the big page's layout stopped unseen
    EXPECT_NE(layouts[0].model->findText("small page"), nullptr);

    // A worker destroyed while it lays out: the thread stops, drops the page and calls nobody.
    w->setPage(bigPage(), "http://host/big.html", 400, 300);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    w.reset();
    auto next = worker();
    unsigned first = next->setPage("<p>next view</p>", "http://host/next.html", 400, 300);
    ASSERT_TRUE(test::pumpUntil([&] { return layouts.size() == 2u; }, std::chrono::seconds(60)));
    EXPECT_EQ(layouts[1].request, first);
    EXPECT_NE(layouts[1].model->findText("next view"), nullptr);
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(layouts.size(), 2u);
}

TEST_F(PageWorkerTest, APageOverItsTimeBudgetIsAbandonedForAMessage) {
    PageLimits limits;
    limits.maxLayoutSeconds = 0.05;
    auto w = worker(limits);
    unsigned request = w->setPage(bigPage(), "http://host/big.html", 400, 300);
    ASSERT_TRUE(test::pumpUntil([&] { return answered(request); }, std::chrono::seconds(60)));
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_TRUE(layouts[0].abandoned);
    EXPECT_LT(layouts[0].seconds, 3.0) << "stopped soon after the budget ran out";
    ASSERT_NE(layouts[0].model, nullptr);
    EXPECT_NE(layouts[0].model->findText(kAbandonedPageText), nullptr);
    EXPECT_TRUE(layouts[0].model->capped);
    ASSERT_EQ(layouts[0].logLines.size(), 1u);
    EXPECT_EQ(layouts[0].logLines[0],
              "WebView: page http://host/big.html took more than 0.05 s to lay out; it was abandoned and shows a "
              "message");
    // Later layouts (a picture, a new width) show the message again at once, without a second log line.
    request = w->relayout(200, 300, {{"http://host/p.png", Size(10, 10)}});
    ASSERT_TRUE(test::pumpUntil([&] { return answered(request); }));
    EXPECT_FALSE(layouts.back().abandoned);
    EXPECT_TRUE(layouts.back().logLines.empty());
    EXPECT_NE(layouts.back().model->findText("This page"), nullptr);  // on more lines at this width
}

}  // namespace
