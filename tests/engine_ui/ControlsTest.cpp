/*
 * Drives the UI controls through synthetic touches and direct calls, then checks both their state
 * and the exact sequence of events they report. Most tests put one control into the fixture's
 * scene, collect its events in a local vector through a capturing listener, and compare that
 * vector at the end, so a missing, extra or reordered event fails. Controls that get no touches
 * can stay outside the scene. The web view tests also have to run the main loop, because loads
 * complete in later frames, and they hold the view in a RefPtr while it has no parent.
 */
#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/UI.h"
#include "support/LobbyPeer.h"
#include "support/MainLoop.h"

using namespace engine;
using namespace engine::ui;

TEST_F(UiTest, CheckBoxTogglesOnTapAndNotInCode) {
    auto* box = CheckBox::create();
    box->setContentSize(Size(40, 40));
    box->setPosition(Vec2(100, 100));
    scene->addChild(box);
    std::vector<CheckBox::EventType> events;
    // Starts false, so it can only become true if the selection has already changed when the click
    // callback runs.
    bool selectedAtClick = false;
    box->addEventListener([&](Ref*, CheckBox::EventType t) { events.push_back(t); });
    box->addClickEventListener([&](Ref*) { selectedAtClick = box->isSelected(); });
    // Changing the selection both ways from code must add no event, which lets the final
    // comparison contain the taps alone.
    box->setSelected(true);
    box->setSelected(false);
    EXPECT_TRUE(events.empty());
    tap(100, 100);
    EXPECT_TRUE(box->isSelected());
    EXPECT_TRUE(selectedAtClick);
    tap(100, 100);
    EXPECT_FALSE(box->isSelected());
    // The box covers 80..120 on both axes, so this tap misses it and the event list must stay at
    // two entries.
    tap(300, 300);
    EXPECT_EQ(events, (std::vector<CheckBox::EventType>{CheckBox::EventType::SELECTED,
                                                        CheckBox::EventType::UNSELECTED}));
}

TEST_F(UiTest, SliderFollowsTheFingerAndIsSilentInCode) {
    auto* slider = Slider::create();
    slider->setContentSize(Size(200, 20));
    slider->setPosition(Vec2(200, 100));  // spans x 100..300
    scene->addChild(slider);
    std::vector<Slider::EventType> events;
    slider->addEventListener([&](Ref*, Slider::EventType t) { events.push_back(t); });
    slider->setPercent(80);
    // Values above 100 are clamped, so the touch part below starts from 100.
    slider->setPercent(150);
    EXPECT_EQ(slider->getPercent(), 100);
    EXPECT_TRUE(events.empty());

    // The press itself moves the ball: x 150 is 50 units into the 200 wide slider, which gives 25.
    touch(EventTouch::EventCode::BEGAN, 150, 100);
    EXPECT_EQ(slider->getPercent(), 25);
    // (250 - 100) / 200 gives 75.
    touch(EventTouch::EventCode::MOVED, 250, 100);
    EXPECT_EQ(slider->getPercent(), 75);
    touch(EventTouch::EventCode::MOVED, 900, 100);  // past the end: clamped
    EXPECT_EQ(slider->getPercent(), 100);
    touch(EventTouch::EventCode::ENDED, 900, 100);
    using E = Slider::EventType;
    // Each of the three touch positions changed the value (100 to 25, 25 to 75, 75 to 100), hence
    // three change events between the down and the up.
    EXPECT_EQ(events,
              (std::vector<E>{E::ON_SLIDEBALL_DOWN, E::ON_PERCENTAGE_CHANGED, E::ON_PERCENTAGE_CHANGED,
                              E::ON_PERCENTAGE_CHANGED, E::ON_SLIDEBALL_UP}));
}

TEST_F(UiTest, TextFieldAttachesOnTapAndTakesTypedText) {
    auto* field = TextField::create("name", "Courier", 22);
    field->setContentSize(Size(200, 40));
    field->setPosition(Vec2(300, 300));
    scene->addChild(field);
    std::vector<TextField::EventType> events;
    field->addEventListener([&](Ref*, TextField::EventType t) { events.push_back(t); });
    // With no text entered, the display string is the placeholder.
    EXPECT_EQ(field->getStringForDisplay(), "name");
    tap(300, 300);
    ASSERT_EQ(TextField::getAttachedField(), field);

    // The maximum length is only a setting until it is switched on.
    field->setMaxLength(6);
    // Typed text enters through the attached field, the way a keyboard would deliver it. All eight
    // characters fit because the limit of 6 is not yet enabled.
    TextField::getAttachedField()->insertText("abcdefgh");
    EXPECT_EQ(field->getString(), "abcdefgh");
    // Emptying the field from code reports no event, as the list at the end shows.
    field->setString("");
    field->setMaxLengthEnabled(true);
    // The limit counts characters and not UTF-8 bytes: two Chinese characters of three bytes each
    // plus four letters make 6, and the rest of the input is cut off.
    field->insertText("中文abcdefgh");
    EXPECT_EQ(field->getString(), "中文abcd");
    EXPECT_EQ(field->getStringLength(), 6u);
    // One whole character goes, leaving five, which is also the length of the mask checked below.
    field->deleteBackward();
    EXPECT_EQ(field->getString(), "中文abc");

    field->setPasswordEnabled(true);
    // Only the first character of the style text is used, repeated once per character of the real
    // text: five characters show as five '#'.
    field->setPasswordStyleText("#x");
    EXPECT_EQ(field->getStringForDisplay(), "#####");
    ASSERT_NE(field->getRenderer(), nullptr);
    EXPECT_EQ(field->getRenderer()->getString(), "#####");

    // A newline ends the input: it detaches the field and is not reported as inserted text.
    field->insertText("\n");
    EXPECT_EQ(TextField::getAttachedField(), nullptr);
    using E = TextField::EventType;
    // The insertion that was cut to the limit still counts as one INSERT_TEXT.
    EXPECT_EQ(events, (std::vector<E>{E::ATTACH_WITH_IME, E::INSERT_TEXT, E::INSERT_TEXT, E::DELETE_BACKWARD,
                                      E::DETACH_WITH_IME}));
}

// A delegate callback that returns true refuses the action, and one that returns false lets it
// proceed.
TEST_F(UiTest, TextFieldDelegateCanRefuseAndOnlyOneFieldIsAttached) {
    struct Refuser : TextFieldDelegate {
        int attached = 0;
        // The comma expression counts the call and then returns false, so attaching is allowed.
        bool onTextFieldAttachWithIME(TextField*) override { return ++attached, false; }
        // Refuses exactly the text "x", so of the two insertions below only "y" arrives.
        bool onTextFieldInsertText(TextField*, const std::string& text) override { return text == "x"; }
    } delegate;
    auto* a = TextField::create();
    auto* b = TextField::create();
    scene->addChild(a);
    scene->addChild(b);
    a->setDelegate(&delegate);
    EXPECT_TRUE(a->attachWithIME());
    a->insertText("x");
    a->insertText("y");
    EXPECT_EQ(a->getString(), "y");
    EXPECT_EQ(delegate.attached, 1);
    // Attaching the second field takes the keyboard away from the first.
    EXPECT_TRUE(b->attachWithIME());
    EXPECT_FALSE(a->isAttachedWithIME());
    b->removeFromParent();  // leaving the stage gives up the keyboard
    EXPECT_EQ(TextField::getAttachedField(), nullptr);
}

TEST_F(UiTest, RichTextOneLineOrWrappedAtTheWidth) {
    auto* rt = RichText::create();
    rt->pushBackElement(
        RichElementText::create(1, Color3B::RED, 255, "hello world again and again", "arial", 20));
    rt->pushBackElement(RichElementText::create(2, Color3B::WHITE, 255, " more", "arial", 20));
    // By default the text is not wrapped: both elements share one line and the content size
    // follows the text.
    EXPECT_EQ(rt->getLineCount(), 1u);
    Size oneLine = rt->getContentSize();
    EXPECT_GT(oneLine.width, 150);
    EXPECT_GT(oneLine.height, 0);

    // Wrapping needs this switched off first. From then on the size set by the caller is kept and
    // its width of 120 becomes the line limit.
    rt->ignoreContentAdaptWithSize(false);
    rt->setContentSize(Size(120, 200));
    EXPECT_GT(rt->getLineCount(), 2u);
    EXPECT_EQ(rt->getContentSize(), Size(120, 200));
    for (const auto& piece : rt->getPieces()) {
        // The half unit leaves room for rounding in the measured text widths.
        EXPECT_LE(piece.rect.getMaxX(), 120.5f) << piece.text;
        EXPECT_LE(piece.rect.getMaxY(), 200.0f);
        ASSERT_NE(piece.renderer, nullptr);
        EXPECT_EQ(piece.renderer->getColor(), piece.element->getColor());
    }
    // The first line sits at the top.
    EXPECT_FLOAT_EQ(rt->getPieces().front().rect.getMaxY(), 200);
}

TEST_F(UiTest, WebViewHistoryAndFinishedCallback) {
    // The view has no parent, and the first frame drains the autorelease pool, so without this
    // reference it would be destroyed there.
    RefPtr<WebView> keep(WebView::create());  // loads before it is on the stage
    WebView* web = keep.get();
    std::vector<std::string> finished;
    web->setOnDidFinishLoading([&](WebView*, const std::string& url) { finished.push_back(url); });
    EXPECT_FALSE(web->canGoBack());
    web->loadURL("about:a");
    EXPECT_TRUE(web->isLoading());
    EXPECT_TRUE(finished.empty());  // completes in the next frame
    frame();
    EXPECT_EQ(finished, std::vector<std::string>{"about:a"});
    web->loadURL("about:b");
    // The load of b never reports completion, yet b keeps its history entry, as the list checked
    // further down shows.
    web->loadURL("about:c");  // supersedes b before it completes
    frame();
    EXPECT_EQ(finished.back(), "about:c");
    EXPECT_EQ(finished.size(), 2u);
    EXPECT_TRUE(web->canGoBack());
    EXPECT_FALSE(web->canGoForward());
    // The history position moves at once, before any frame: c to b, then b to a. Only the page
    // finally reached matters to the frame that follows.
    web->goBack();
    web->goBack();
    frame();
    EXPECT_EQ(web->getURL(), "about:a");
    EXPECT_TRUE(web->canGoForward());
    web->goForward();
    // The position is b at this point, so c is dropped and d takes its place after b.
    web->loadURL("about:d");  // drops the forward entries
    frame();
    EXPECT_EQ(web->getHistory(), (std::vector<std::string>{"about:a", "about:b", "about:d"}));
    EXPECT_FALSE(web->canGoForward());
    web->reload();
    frame();
    EXPECT_EQ(finished.back(), "about:d");
    EXPECT_FALSE(web->isShownOnScreen());
    scene->addChild(web);
    EXPECT_TRUE(web->isShownOnScreen());
}

TEST_F(UiTest, WebViewFetchesHttpPages) {
    test::LobbyPeer peer;
    peer.route("GET", "/page", test::Reply(200, "<html>hi</html>"));
    RefPtr<WebView> web(WebView::create());
    std::vector<std::string> finished, failed;
    web->setOnDidFinishLoading([&](WebView*, const std::string& url) { finished.push_back(url); });
    web->setOnDidFailLoading([&](WebView*, const std::string& url) { failed.push_back(url); });
    web->loadURL(peer.url() + "/page");
    // The request is asynchronous, so the main loop has to run until the view is idle. A timeout
    // ends the test here.
    ASSERT_TRUE(test::pumpUntil([&] { return !web->isLoading(); }));
    EXPECT_EQ(finished, std::vector<std::string>{peer.url() + "/page"});
    EXPECT_EQ(web->getPageContent(), "<html>hi</html>");
    // A page the server does not have is still a page shown.
    web->loadURL(peer.url() + "/missing");
    ASSERT_TRUE(test::pumpUntil([&] { return !web->isLoading(); }));
    // The missing page counts as finished and not as failed. Only the unreachable server below
    // triggers the failure callback.
    EXPECT_EQ(finished.size(), 2u);
    std::string gone = peer.url() + "/page";
    peer.stop();
    web->loadURL(gone);
    ASSERT_TRUE(test::pumpUntil([&] { return !web->isLoading(); }));
    EXPECT_EQ(failed, std::vector<std::string>{gone});
    // The failed load keeps its history entry too: page, missing, page.
    EXPECT_EQ(web->getHistory().size(), 3u);
    // A view destroyed while its page loads reports nothing.
    bool reported = false;
    {
        RefPtr<WebView> doomed = adopt(new WebView());  // not in the pool: dies with `doomed`
        doomed->setOnDidFailLoading([&](WebView*, const std::string&) { reported = true; });
        doomed->loadURL(gone);
    }
    // Gives a late completion time to arrive. The flag it would set is still in scope.
    test::pumpFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(reported);
}

TEST_F(UiTest, LoadingBarFillsFromItsSide) {
    // The texture has to be in the cache before the bar is created, since the bar takes its size
    // of 200 x 20 from it.
    addTexture("ui_bar.png", 200, 20);
    auto* bar = LoadingBar::create("ui_bar.png");
    EXPECT_EQ(bar->getContentSize(), Size(200, 20));
    bar->setPercent(25);
    // 25 percent of 200 is 50, measured from the left edge.
    EXPECT_EQ(bar->getFilledRect(), Rect(0, 0, 50, 20));
    bar->setDirection(LoadingBar::Direction::RIGHT);
    // Filling from the right, the same 50 units start at 200 - 50 = 150.
    EXPECT_EQ(bar->getFilledRect(), Rect(150, 0, 50, 20));
    bar->setPercent(140);
    EXPECT_EQ(bar->getPercent(), 100);
    // Two changes in a row show that the fill is computed from the full texture and not from the
    // part cropped before: 50 percent is 100 units, not half of 80.
    bar->setPercent(40);
    bar->setPercent(50);
    auto* sprite = dynamic_cast<Sprite*>(bar->getBarRenderer());
    ASSERT_NE(sprite, nullptr);
    // The texture rectangle and the sprite position shift together by 100, so the visible half
    // stays where it lies in the full bar.
    EXPECT_EQ(sprite->getTextureRect(), Rect(100, 0, 100, 20));
    EXPECT_EQ(sprite->getPosition(), Vec2(100, 0));
}
