// Channel timing under a fixed 1/60 s step: each key frame's value is reached index x unit time after
// the channel starts.
#include "AnimTest.h"
#include "engine/action/ActionEase.h"
#include "engine/action/ActionTransform.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"
#include "framework/animation/KelEasing.h"

namespace {

// Plays short animations frame by frame and checks the node's state at chosen moments. A key
// frame's time is its index times the channel's unit time, so with 0.1 an index of 10 means 1 s or
// 60 frames. Most tests read a layout, start the animation and step up to or just short of such a
// moment. The others cover channels built by hand, how key frames are read, and the sprite frame
// and easing lookups.
class KeyFrameTiming : public AnimTest {};

TEST_F(KeyFrameTiming, KeyFramesAreReachedAtIndexTimesUnitTime) {
    read(boxLayout(R"(<Animation name="a" unitTime="0.1"><Channel type="MoveTo">
        <KeyFrame index="0" positionX="100" positionY="0"/>
        <KeyFrame index="10" positionX="200" positionY="50"/>
        <KeyFrame index="20" positionX="300" positionY="50"/></Channel></Animation>)"));
    engine::Node* box = node("box");
    animation("a")->playAction();
    frames(1);  // the step to frame 0 has no length: it lands in the first frame
    // The first frame's 1/60 s already counts towards the move from 100 to 200, which takes 1 s.
    EXPECT_NEAR(box->getPositionX(), 100 + 100.0 / 60, 0.01);
    frames(29);
    // Half a second is half of that move: x is midway between 100 and 200, y midway between 0 and
    // 50.
    EXPECT_NEAR(box->getPositionX(), 150, 0.01);
    EXPECT_NEAR(box->getPositionY(), 25, 0.01);
    frames(30);  // 1 s
    EXPECT_NEAR(box->getPositionX(), 200, 0.01);
    frames(60);  // 2 s
    EXPECT_NEAR(box->getPositionX(), 300, 0.01);
    EXPECT_FALSE(animation("a")->isPlaying());
}

TEST_F(KeyFrameTiming, FirstStepStartsFromTheCurrentStateAndIndicesDefaultToOrder) {
    read(boxLayout(R"(<Animation name="a" unitTime="0.5"><Channel type="Opacity">
        <KeyFrame opacity="55"/><KeyFrame opacity="155"/><KeyFrame opacity="255"/></Channel>
        <Channel type="MoveTo" unitTime="0.1"><KeyFrame index="10" positionX="150" positionY="0"/></Channel>
        </Animation>)",
                   R"(positionX="50" opacity="0")"));
    engine::Node* box = node("box");
    auto& frames0 = animation("a")->getChannels()[0]->getFrames();
    ASSERT_EQ(frames0.size(), 3u);
    // The key frames carry no index, so they are numbered 0, 1, 2 in document order.
    EXPECT_EQ(frames0[0]->frameIndex, 0);
    EXPECT_EQ(frames0[1]->frameIndex, 1);
    EXPECT_EQ(frames0[2]->frameIndex, 2);
    animation("a")->playAction();
    frames(15);
    // The unit is 0.5 s, so 15 frames are half a step: the opacity is halfway from 55 to 155.
    EXPECT_NEAR(box->getOpacity(), 55 + 50, 1);
    frames(15);
    // This channel's own unit time of 0.1 overrides the animation's 0.5: index 10 is 1 s and not 5
    // s. After 30 frames the box is midway between 50 and 150.
    EXPECT_NEAR(box->getPositionX(), 100, 0.01);  // halfway from where it stood
    EXPECT_EQ(box->getOpacity(), 155);
    frames(30);
    EXPECT_NEAR(box->getPositionX(), 150, 0.01);
    EXPECT_EQ(box->getOpacity(), 255);
}

TEST_F(KeyFrameTiming, IndexThatGoesDownCompletesAtOnce) {
    read(boxLayout(R"(<Animation name="a" unitTime="0.1"><Channel type="MoveTo">
        <KeyFrame index="20" positionX="200" positionY="0"/>
        <KeyFrame index="10" positionX="500" positionY="0"/></Channel></Animation>)"));
    animation("a")->playAction();
    frames(119);
    // Index 20 is 2 s, or 120 frames, so one frame earlier the first move is still under way.
    EXPECT_LT(node("box")->getPositionX(), 200);
    frames(1);
    // The second index is lower than the first. The step would have a negative length and is given
    // none, so both values are applied in frame 120.
    EXPECT_NEAR(node("box")->getPositionX(), 500, 0.01);  // same frame as the first value
}

TEST_F(KeyFrameTiming, RotationTurnsByTheDifferences) {
    read(boxLayout(R"(<Animation name="a" unitTime="0.1"><Channel type="Rotation">
        <KeyFrame index="0" rotation="0"/><KeyFrame index="10" rotation="360"/>
        <KeyFrame index="20" rotation="720"/></Channel></Animation>)"));
    animation("a")->playAction();
    frames(30);
    // From 0 to 360 is a full turn and not a standstill. Half a second in, it is halfway round.
    EXPECT_NEAR(node("box")->getRotation(), 180, 0.1);
    frames(60);
    // The angle keeps counting past 360: after 90 frames it is halfway from 360 to 720.
    EXPECT_NEAR(node("box")->getRotation(), 540, 0.1);
    frames(30);
    EXPECT_NEAR(node("box")->getRotation(), 720, 0.1);
}

TEST_F(KeyFrameTiming, ScaleTintAndScaleByChannels) {
    read(boxLayout(R"(<Animation name="a" unitTime="0.1">
        <Channel type="ScaleBy"><KeyFrame index="10" scaleX="2" scaleY="3"/></Channel>
        <Channel type="Color"><KeyFrame index="10" color="#FF000080"/></Channel></Animation>)"));
    animation("a")->playAction();
    frames(60);
    EXPECT_FLOAT_EQ(node("box")->getScaleX(), 2);  // "ScaleBy" scales to the values
    EXPECT_FLOAT_EQ(node("box")->getScaleY(), 3);
    EXPECT_EQ(node("box")->getColor(), engine::Color3B(0, 0, 0x80));  // the alpha pair is skipped
}

// Loops repeat the whole channel; each pass ends with the channel's end step.
TEST_F(KeyFrameTiming, LoopCounts) {
    struct Case {
        const char* loop;
        int passes;  // after 12 s of a 1 s channel
    } cases[] = {{"0", 1}, {"1", 1}, {"3", 3}, {"-1", 12}, {"-2", 1}};
    // 0, 1 and -2 all play a single pass and 3 plays three. -1 repeats without end, which makes 12
    // passes of 1 s in the 12 s run here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        read(boxLayout(std::string(R"(<Animation name="a" unitTime="0.1"><Channel type="MoveBy" loop=")") +
                       c.loop +
                       R"("><KeyFrame index="10" positionX="10" positionY="0"/></Channel></Animation>)"));
        kel::KelChannel* channel = animation("a")->getChannels()[0].get();
        int ends = 0;
        channel->endListener = [&ends](kel::KelChannel*, const std::string& e) {
            EXPECT_EQ(e, "Stop");
            ++ends;
        };
        animation("a")->playAction();
        frames(12 * 60);
        EXPECT_EQ(ends, c.passes);
        EXPECT_NEAR(node("box")->getPositionX(), 10.0 * c.passes, 0.05);  // move-by continues each pass
        // Just the endless loop is still playing after 12 s.
        EXPECT_EQ(animation("a")->isPlaying(), c.passes == 12);
        // Clears the stage, so that the next round's layout does not share it with this one.
        node("root")->removeFromParent();
    }
}

TEST_F(KeyFrameTiming, ChannelDelayWaitsBeforeTheSteps) {
    read(boxLayout(R"(<Animation name="a" unitTime="0.1"><Channel type="MoveTo" delay="0.5">
        <KeyFrame index="10" positionX="100" positionY="0"/></Channel></Animation>)"));
    animation("a")->playAction();
    frames(29);
    // 29 frames are just short of the 0.5 s delay.
    EXPECT_FLOAT_EQ(node("box")->getPositionX(), 0);
    frames(31);
    // After 60 frames, 0.5 s went to the delay and 0.5 s to the move of 1 s, so it is halfway.
    EXPECT_NEAR(node("box")->getPositionX(), 50, 0.01);
}

TEST_F(KeyFrameTiming, InstantEasingHoldsThenJumps) {
    read(boxLayout(R"(<Animation name="a" unitTime="0.1"><Channel type="MoveTo">
        <KeyFrame index="10" positionX="100" positionY="40" easing="INSTANT"/></Channel></Animation>)"));
    animation("a")->playAction();
    frames(59);
    // One frame before the end the node has not moved at all. The easing reports no progress until
    // the step is complete.
    EXPECT_FLOAT_EQ(node("box")->getPositionX(), 0);
    EXPECT_FLOAT_EQ(node("box")->getPositionY(), 0);
    frames(1);
    EXPECT_FLOAT_EQ(node("box")->getPositionX(), 100);
    EXPECT_FLOAT_EQ(node("box")->getPositionY(), 40);
}

TEST_F(KeyFrameTiming, EasedStepFollowsTheCurve) {
    read(boxLayout(R"(<Animation name="a" unitTime="0.1"><Channel type="MoveTo">
        <KeyFrame index="10" positionX="100" positionY="0" easing="QUAD_EASEIN"/></Channel></Animation>)"));
    animation("a")->playAction();
    frames(30);
    EXPECT_NEAR(node("box")->getPositionX(), 25, 0.01);  // t squared at t = 0.5
    frames(30);
    EXPECT_FLOAT_EQ(node("box")->getPositionX(), 100);
}

TEST_F(KeyFrameTiming, KeyFrameInsideAnimationFeedsOneChannelPerProperty) {
    read(boxLayout(R"(<Animation name="a" unitTime="0.1" loop="2">
        <KeyFrame index="10" positionX="0.5" positionY="0.25" positionUnit="Percent" scaleX="2" scaleY="2"/>
        <KeyFrame index="20" rotation="90" opacity="10"/></Animation>)"));
    kel::KelAnimation* a = animation("a");
    // Two key frames give four channels, one for each property they set, in the order the
    // properties first appear.
    ASSERT_EQ(a->getChannels().size(), 4u);
    EXPECT_EQ(a->getChannels()[0]->type, "MoveTo");
    EXPECT_EQ(a->getChannels()[1]->type, "Scale");
    EXPECT_EQ(a->getChannels()[2]->type, "Rotation");
    EXPECT_EQ(a->getChannels()[3]->type, "Opacity");
    // Channels made this way take their loop and unit time from the animation.
    EXPECT_EQ(a->getChannels()[0]->loop, 2);
    EXPECT_FLOAT_EQ(a->getChannels()[0]->unitTime, 0.1f);
    a->playAction();
    frames(60);
    // Percent positions count against the animated node's parent (960 wide).
    EXPECT_NEAR(node("box")->getPositionX(), 480, 0.01);
    // A quarter of the parent's height of 640.
    EXPECT_NEAR(node("box")->getPositionY(), 160, 0.01);
    EXPECT_FLOAT_EQ(node("box")->getScaleX(), 2);
}

TEST_F(KeyFrameTiming, KeyFramePositionsConvertLikeNodePositions) {
    read(boxLayout(R"(<Animation name="a" unitTime="0.1"><Channel type="MoveTo">
        <KeyFrame index="0" positionX="100" positionY="100" positionType="RightTop"/>
        <KeyFrame index="1" positionX="0" positionY="0" positionType="Center"/>
        <KeyFrame index="2" positionX="-0.25" positionY="0" positionType="Center" positionUnit="Percent"/>
        </Channel></Animation>)"));
    auto& f = animation("a")->getChannels()[0]->getFrames();
    // The cast relies on MoveTo key frames being ActionMoveFrame objects.
    auto pos = [&](size_t i) { return dynamic_cast<kel::ActionMoveFrame*>(f[i].get())->position; };
    // RightTop measures inwards from the far corner: 960 - 100 = 860 and 640 - 100 = 540.
    EXPECT_EQ(pos(0), engine::Vec2(860, 540));
    EXPECT_EQ(pos(1), engine::Vec2(480, 320));
    // The percentage is added to the centre: 480 - 0.25 x 960 = 240.
    EXPECT_EQ(pos(2), engine::Vec2(240, 320));
}

TEST_F(KeyFrameTiming, BezierStartsAfterTheFirstIndexAndEndsAtTheLastFrame) {
    // Both types are held to the same numbers, so BezierBy takes its points as absolute too.
    for (const char* type : {"BezierTo", "BezierBy"}) {
        SCOPED_TRACE(type);
        read(boxLayout(std::string(R"(<Animation name="a" unitTime="0.1"><Channel type=")") + type + R"(">
            <KeyFrame index="10" positionX="0" positionY="100"/>
            <KeyFrame index="20" positionX="100" positionY="100"/>
            <KeyFrame index="25" positionX="7" positionY="7"/>
            <KeyFrame index="30" positionX="100" positionY="0"/></Channel></Animation>)",
                       R"(positionX="5")"));
        engine::Node* box = node("box");
        animation("a")->playAction();
        frames(60);
        EXPECT_FLOAT_EQ(box->getPositionX(), 5);  // waits the first index
        // The curve runs from index 10 to index 30, which is 2 s, and 60 more frames are half of
        // it. The key frame at index 25 has no influence: the first two are control points and the
        // last one is the end.
        frames(60);
        // Halfway along the absolute cubic from (5, 0) through (0,100), (100,100) to (100, 0).
        EXPECT_NEAR(box->getPositionX(), 0.125 * 5 + 0.375 * 0 + 0.375 * 100 + 0.125 * 100, 0.05);
        EXPECT_NEAR(box->getPositionY(), 75, 0.05);
        frames(60);
        EXPECT_NEAR(box->getPositionX(), 100, 0.01);
        EXPECT_NEAR(box->getPositionY(), 0, 0.01);
        node("root")->removeFromParent();
    }
}

TEST_F(KeyFrameTiming, BezierWithFewerThanThreeFramesPlaysNothing) {
    read(boxLayout(R"(<Animation name="a" unitTime="0.1"><Channel type="BezierTo">
        <KeyFrame index="0" positionX="0" positionY="100"/><KeyFrame index="10" positionX="9" positionY="9"/>
        </Channel></Animation>)"));
    animation("a")->playAction();
    // Playing the channel reports that no action could be built from two key frames.
    EXPECT_TRUE(logged("invalid action for BezierTo"));
}

TEST_F(KeyFrameTiming, SplineTimingAndEasingOfTheLastFrame) {
    read(boxLayout(R"(<Animation name="a" unitTime="0.1">
        <Channel type="SplineTo"><KeyFrame index="10" positionX="0" positionY="0"/>
        <KeyFrame index="20" positionX="100" positionY="0"/></Channel></Animation>)"));
    engine::Node* box = node("box");
    animation("a")->playAction();
    frames(60);
    // The first index is a waiting time of 1 s here as well.
    EXPECT_FLOAT_EQ(box->getPositionX(), 0);
    frames(60);
    EXPECT_NEAR(box->getPositionX(), 100, 0.01);

    // The last frame's easing shapes the whole path.
    read(boxLayout(R"(<Animation name="b" unitTime="0.1">
        <Channel type="SplineBy"><KeyFrame index="0" positionX="0" positionY="0"/>
        <KeyFrame index="10" positionX="100" positionY="0" easing="INSTANT"/></Channel></Animation>)",
                   R"(positionX="20")"));
    // Must be fetched again: the pointer still refers to the box of the previous layout.
    box = node("box");
    animation("b")->playAction();
    frames(59);
    // Index 0 means no wait, so the path has run for 59 of its 60 frames. INSTANT still holds the
    // box at its start.
    EXPECT_FLOAT_EQ(box->getPositionX(), 20);
    frames(1);
    // 20 + 100 = 120.
    EXPECT_NEAR(box->getPositionX(), 120, 0.01);  // relative to where it started
}

TEST_F(KeyFrameTiming, SpriteChannelWaitsThenShowsOneImagePerUnit) {
    auto* sprite = engine::Sprite::create("image/a.png");
    ASSERT_NE(sprite, nullptr);
    scene->addChild(sprite);
    // Built by hand, so the object and the unit time, which a layout would supply, have to be set
    // here.
    engine::RefPtr<kel::KelAnimation> a(kel::KelAnimation::create());
    a->setObject(sprite);
    kel::KelChannel* channel = a->getOrCreateChannel("Sprite");
    channel->unitTime = 0.1f;
    // Only the first index counts; a missing image is skipped.
    const std::pair<int, const char*> images[] = {
        {5, "image/b.png"}, {40, "missing.png"}, {41, "image/c.png"}, {90, "image/sheet.plist/right.png"}};
    for (const auto& [index, name] : images) {
        auto* f = kel::SpriteNodeFrame::create();
        f->frameIndex = index;
        f->name = name;
        channel->addFrame(f);
    }
    auto width = [&] { return sprite->getContentSize().width; };
    a->playAction();
    frames(29);
    EXPECT_FLOAT_EQ(width(), 4);  // a.png still
    frames(1);
    EXPECT_FLOAT_EQ(width(), 6);  // b.png at 0.5 s
    frames(6);
    // The missing image takes up no time, so c.png follows directly after one unit of 6 frames.
    EXPECT_FLOAT_EQ(width(), 8);  // c.png 0.1 s later
    frames(6);
    EXPECT_FLOAT_EQ(width(), 4);  // the sheet's frame
    EXPECT_EQ(sprite->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("right.png"));
    frames(12);
    // The last image has had its unit of time by now and the channel is over.
    EXPECT_FALSE(a->isPlaying());
}

TEST_F(KeyFrameTiming, SpriteKeyFrameWithoutTextureIsNotMade) {
    read(boxLayout(R"(<Animation name="a"><Channel type="Sprite"><KeyFrame index="1"/>
        <KeyFrame texture="image/a.png"/></Channel></Animation>)"));
    EXPECT_TRUE(logged("Can't find resource "));
    ASSERT_EQ(animation("a")->getChannels()[0]->getFrames().size(), 1u);
    // The first KeyFrame was dropped for lack of a texture. The default index counts the frames
    // that were kept, so the second one gets 0.
    EXPECT_EQ(animation("a")->getChannels()[0]->getFrames()[0]->frameIndex, 0);
}

TEST_F(KeyFrameTiming, SpriteFrameLookup) {
    using kel::SpriteNodeFrame;
    EXPECT_EQ(SpriteNodeFrame::getSpriteFrame("image/sheet.plist/nothere.png"), nullptr);
    engine::SpriteFrame* left = SpriteNodeFrame::getSpriteFrame("image/sheet.plist/left.png");
    ASSERT_NE(left, nullptr);
    // Found by its bare name because the lookups above have loaded the sheet into the cache.
    EXPECT_EQ(SpriteNodeFrame::getSpriteFrame("left.png"), left);                 // cached frame first
    engine::SpriteFrame* image = SpriteNodeFrame::getSpriteFrame("image/c.png");  // then an image
    ASSERT_NE(image, nullptr);
    EXPECT_FLOAT_EQ(image->getOriginalSize().width, 8);
    EXPECT_EQ(SpriteNodeFrame::getSpriteFrame("nothing.png"), nullptr);
}

TEST_F(KeyFrameTiming, SideEffectFramesFireAtTheirFrame) {
    read(boxLayout(R"(<Animation name="a" unitTime="0.1">
        <Channel type="Visible"><KeyFrame index="10" visible="false"/></Channel>
        <Channel type="ZOrder"><KeyFrame index="20" zorder="7"/></Channel>
        <Channel type="Effect"><KeyFrame index="10" effect="sound/click.mp3"/></Channel>
        <Channel type="Music"><KeyFrame index="20" music="sound/bg.mp3" duration="1"/>
          <KeyFrame index="21" music="sound/click.mp3"/></Channel></Animation>)"));
    engine::Node* box = node("box");
    animation("a")->playAction();
    // One frame short of index 10, so neither the hiding nor the sound effect has happened.
    frames(59);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(audio->plays().empty());
    frames(1);
    EXPECT_FALSE(box->isVisible());
    ASSERT_EQ(audio->plays().size(), 1u);
    EXPECT_FLOAT_EQ(audio->plays()[0].volume, 1.0f);
    frames(59);
    EXPECT_EQ(box->getLocalZOrder(), 0);
    frames(1);
    EXPECT_EQ(box->getLocalZOrder(), 7);
    ASSERT_EQ(audio->plays().size(), 2u);
    EXPECT_FALSE(audio->plays()[1].loop);
    // The numbers are the start time, 20 x 0.1 = 2 s, and the duration of 1 s.
    EXPECT_TRUE(logged("create music sound/bg.mp3 2.000000 1"));
    EXPECT_TRUE(logged("play sound/bg.mp3 "));
    // The music frame's own second delays the next step of its channel.
    frames(6);
    // Index 21 alone would put the second sound at 2.1 s, which is now.
    EXPECT_EQ(audio->plays().size(), 2u);
    frames(60);
    // With the extra second it is due at 3.1 s, or frame 186, which this reaches.
    EXPECT_EQ(audio->plays().size(), 3u);
}

TEST_F(KeyFrameTiming, CallbackFramesReachTheManagersCallbacksAndActions) {
    read(boxLayout(R"(<Animation name="a" unitTime="0.1"><Channel type="Callback">
        <KeyFrame index="10" callback="hit" callbackArg="x1"/></Channel></Animation>)"));
    std::vector<std::string> calls;
    auto* manager = reader->getAnimationManager();
    manager->setCallback("hit", [&](engine::Ref* target, const std::string& arg) {
        // The callback is given the animated node, and callbackArg as its text.
        calls.push_back((target == node("box") ? "box:" : "?:") + arg);
    });
    int instant = 0;
    manager->setInstantAction("hit", engine::CallFunc::create([&] { ++instant; }));
    animation("a")->playAction();
    frames(59);
    EXPECT_TRUE(calls.empty());
    // Two frames leave one to spare around the 1 s mark.
    frames(2);
    EXPECT_EQ(calls, std::vector<std::string>{"box:x1"});
    // Both run, unlike with the "callback" verb, where the callback keeps the instant action of
    // the same name from running.
    EXPECT_EQ(instant, 1);
}

TEST_F(KeyFrameTiming, EasingTable) {
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"LINERAR", 0},         {"INSTANT", 1},
                 {"SINE_EASEIN", 2},     {"CUBIC_EASEINOUT", 10},
                 {"QUINT_EASEIN", 14},   {"EXPO_EASEOUT", 18},
                 {"CIRC_EASEINOUT", 22}, {"ELASTIC_EASEIN", 23},
                 {"BACK_EASEOUT", 27},   {"BOUNCE_EASEINOUT", 31},
                 {"LINEAR", 0},          {"sine_easein", 0},
                 {"QUART_EASEIN", 0},    {"", 0}};
    // The table's own spelling is "LINERAR". "LINEAR" also gives 0, but so does any name the table
    // lacks, such as the lower case one or QUART_EASEIN.
    for (const Case& c : cases)
        EXPECT_EQ(kel::geteasingType(c.name), c.code) << c.name;
    // The cast picks the overload that takes a C string. A null name counts as unknown.
    EXPECT_EQ(kel::geteasingType(static_cast<const char*>(nullptr)), 0);
    // Unknown codes (11 to 13 have no name) and instants are left unwrapped.
    engine::FiniteTimeAction* move = engine::MoveTo::create(1, engine::Vec2());
    // The same pointer comes back, so no wrapper was put around it.
    EXPECT_EQ(kel::applyEasing(12, move), move);
    EXPECT_EQ(kel::applyEasing(0, move), move);
    engine::FiniteTimeAction* show = engine::Show::create();
    // Code 5 is no help here: an instant has no duration that a curve could shape.
    EXPECT_EQ(kel::applyEasing(5, show), show);
    EXPECT_NE(dynamic_cast<engine::EaseBounceInOut*>(kel::applyEasing(31, move)), nullptr);
    EXPECT_NE(dynamic_cast<kel::KelEaseInstant*>(kel::applyEasing(1, move)), nullptr);
    // Without an inner action there is nothing to ease, and null is returned.
    EXPECT_EQ(kel::KelEaseInstant::create(nullptr), nullptr);
}

}  // namespace
