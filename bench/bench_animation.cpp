// Layout animations against the same engine actions built by hand: 200 animated nodes, 5 channels each,
// 20 key frames per channel, several easings, played for 10 simulated seconds at 1/60 s. Reports the
// cost per animated node per frame of both, and the one-time cost of building one animation's action.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "framework/animation/KelAnimation.h"
#include "framework/animation/KelAnimationManager.h"
#include "framework/animation/KelEasing.h"
#include "framework/reader/KelReader.h"

namespace {

using namespace engine;

constexpr int kNodes = 200;
constexpr int kFramesPerChannel = 20;
constexpr int kIndexStep = 5;  // key frames at 0, 5, ..., 95
constexpr float kUnitTime = 0.1f;
constexpr float kStep = 1.0f / 60;
constexpr int kSteps = 600;  // 10 simulated seconds

const char* const kEasings[] = {"LINERAR", "SINE_EASEIN", "QUAD_EASEOUT", "CUBIC_EASEINOUT", "BACK_EASEOUT"};
const char* const kChannels[] = {"MoveTo", "Scale", "Rotation", "Opacity", "Color"};

std::string keyFrame(int channel, int node, int k) {
    const std::string index = std::to_string(k * kIndexStep);
    const std::string easing = kEasings[(node + k + channel) % 5];
    const float v = float((node * 7 + k * 13) % 100);
    switch (channel) {
        case 0:
            return "<KeyFrame index=\"" + index + "\" easing=\"" + easing + "\" positionX=\"" +
                   std::to_string(v) + "\" positionY=\"" + std::to_string(100 - v) + "\"/>";
        case 1:
            return "<KeyFrame index=\"" + index + "\" easing=\"" + easing + "\" scaleX=\"" +
                   std::to_string(0.5f + v / 100) + "\" scaleY=\"" + std::to_string(1.5f - v / 100) + "\"/>";
        case 2:
            return "<KeyFrame index=\"" + index + "\" easing=\"" + easing + "\" rotation=\"" +
                   std::to_string(v * 3.6f) + "\"/>";
        case 3:
            return "<KeyFrame index=\"" + index + "\" easing=\"" + easing + "\" opacity=\"" +
                   std::to_string(int(v * 2.55f)) + "\"/>";
        default: {
            char color[8];
            std::snprintf(color, sizeof color, "#%02X%02X%02X", int(v) * 2, 255 - int(v), int(v));
            return "<KeyFrame index=\"" + index + "\" easing=\"" + easing + "\" color=\"" + color + "\"/>";
        }
    }
}

// 200 nodes, each with an automatic-looking animation whose channels repeat for the whole run.
std::string layoutText() {
    std::string s = "<Node width=\"960\" height=\"640\">";
    for (int n = 0; n < kNodes; ++n) {
        s += "<Node name=\"n" + std::to_string(n) + "\" width=\"10\" height=\"10\"><Animation name=\"a" +
             std::to_string(n) + "\" unitTime=\"0.1\" loop=\"-1\">";
        for (int c = 0; c < 5; ++c) {
            s += std::string("<Channel type=\"") + kChannels[c] + "\">";
            for (int k = 0; k < kFramesPerChannel; ++k)
                s += keyFrame(c, n, k);
            s += "</Channel>";
        }
        s += "</Animation></Node>";
    }
    return s + "</Node>";
}

void quietEngine() {
    setLogToStderr(false);
    setLogHook([](const std::string&) {});
}

Scene* freshScene() {
    auto* d = Director::getInstance();
    d->reset();
    d->setView(new View(Size(960, 640)));
    Scene* scene = Scene::create();
    d->runWithScene(scene);
    d->mainLoop(0);
    return scene;
}

// The engine actions a layout channel stands for, written by hand: one eased step per key frame (move,
// scale, rotate-to then rotate-by, fade, tint), repeated, all channels side by side.
FiniteTimeAction* handChannel(int channel, int node) {
    std::vector<FiniteTimeAction*> steps;
    float previousAngle = 0;
    for (int k = 0; k < kFramesPerChannel; ++k) {
        const float d = k == 0 ? 0.0f : float(kIndexStep) * kUnitTime;
        const float v = float((node * 7 + k * 13) % 100);
        ActionInterval* a = nullptr;
        switch (channel) {
            case 0:
                a = MoveTo::create(d, Vec2(v, 100 - v));
                break;
            case 1:
                a = ScaleTo::create(d, 0.5f + v / 100, 1.5f - v / 100);
                break;
            case 2:
                a = k == 0 ? static_cast<ActionInterval*>(RotateTo::create(d, v * 3.6f))
                           : static_cast<ActionInterval*>(RotateBy::create(d, v * 3.6f - previousAngle));
                previousAngle = v * 3.6f;
                break;
            case 3:
                a = FadeTo::create(d, uint8_t(int(v * 2.55f)));
                break;
            default:
                a = TintTo::create(d, uint8_t(int(v) * 2), uint8_t(255 - int(v)), uint8_t(int(v)));
                break;
        }
        const int easing = kel::geteasingType(kEasings[(node + k + channel) % 5]);
        steps.push_back(kel::applyEasing(easing, a));
    }
    return Repeat::create(Sequence::create(steps), 10000);
}

// Frames of an animated layout: the timed part is 600 frames with every animation playing.
void BM_LayoutAnimationFrame(benchmark::State& state) {
    quietEngine();
    Scene* scene = freshScene();
    const std::string text = layoutText();
    kel::KelReader* reader = kel::KelReader::create();
    RefPtr<kel::KelReader> keep(reader);
    reader->readFromString(scene, text);
    auto* d = Director::getInstance();
    for (auto _ : state) {
        state.PauseTiming();
        for (kel::KelAnimation* a : reader->getAnimationManager()->getAnimations())
            a->playAction();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
            d->mainLoop(kStep);
    }
    // Every channel must still be running at the end, or the comparison would flatter the layout.
    for (kel::KelAnimation* a : reader->getAnimationManager()->getAnimations())
        if (!a->isPlaying() || a->getChannels().size() != 5)
            state.SkipWithError("an animation stopped early");
    state.counters["per_node_frame"] = benchmark::Counter(
        double(kNodes) * kSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    keep = nullptr;
    Director::getInstance()->reset();
}

// The same 200 nodes running the hand-built actions: the channels side by side (range 0), or inside the
// wait / call / group / call sequence an animation plays (range 1), so that only the per-pass end step
// differs.
void BM_HandBuiltActionsFrame(benchmark::State& state) {
    const bool wrapped = state.range(0) == 1;
    quietEngine();
    Scene* scene = freshScene();
    std::vector<Node*> nodes;
    std::vector<RefPtr<Action>> actions;
    // Built in the order a layout is: the whole tree first, then the actions.
    Node* root = Node::create();
    root->setContentSize(Size(960, 640));
    scene->addChild(root);
    for (int n = 0; n < kNodes; ++n) {
        Node* node = Node::create();
        node->setContentSize(Size(10, 10));
        root->addChild(node);
        nodes.push_back(node);
    }
    for (int n = 0; n < kNodes; ++n) {
        std::vector<FiniteTimeAction*> channels;
        for (int c = 0; c < 5; ++c)
            channels.push_back(handChannel(c, n));
        FiniteTimeAction* group = Spawn::create(channels);
        if (wrapped)
            group = Sequence::create(DelayTime::create(0), CallFunc::create([] {}), group,
                                     CallFunc::create([] {}));
        actions.emplace_back(group);
    }
    auto* d = Director::getInstance();
    for (auto _ : state) {
        state.PauseTiming();
        for (int n = 0; n < kNodes; ++n) {
            nodes[size_t(n)]->stopAllActions();
            nodes[size_t(n)]->runAction(actions[size_t(n)].get());
        }
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
            d->mainLoop(kStep);
    }
    state.counters["per_node_frame"] = benchmark::Counter(
        double(kNodes) * kSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    actions.clear();
    Director::getInstance()->reset();
}

// Building one animation's action from its 5 x 20 key frames (done once, on its first play).
void BM_AnimationBuild(benchmark::State& state) {
    quietEngine();
    Scene* scene = freshScene();
    kel::KelReader* reader = kel::KelReader::create();
    RefPtr<kel::KelReader> keep(reader);
    reader->readFromString(scene, layoutText());
    kel::KelAnimation* a = reader->getAnimationManager()->getAnimations()[0];
    for (auto _ : state) {
        RefPtr<FiniteTimeAction> built(a->createActions());
        benchmark::DoNotOptimize(built.get());
    }
    keep = nullptr;
    Director::getInstance()->reset();
}

}  // namespace

BENCHMARK(BM_LayoutAnimationFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandBuiltActionsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimationBuild)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
