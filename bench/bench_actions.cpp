// One frame of a scene of 10,000 nodes, each running an eased move / rotate / fade loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <new>

#include "engine/action/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

// Counts every heap allocation in the process, to show that a steady frame allocates nothing.
static size_t g_allocations = 0;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using namespace engine;

constexpr float kStep = 1.0f / 60;

// Slightly different lengths per node, so that slices end in different frames.
engine::Action* makeLoop(int i) {
    const float dx = float(20 + i % 50);
    const float d = 0.5f + float(i % 7) * kStep;
    return RepeatForever::create(Sequence::create({EaseSineInOut::create(MoveBy::create(d, Vec2(dx, 10))),
                                                   EaseQuadOut::create(RotateBy::create(0.25f, 90)),
                                                   EaseCubicInOut::create(FadeTo::create(0.25f, 80)),
                                                   EaseBackOut::create(MoveBy::create(0.5f, Vec2(-dx, -10))),
                                                   EaseSineIn::create(FadeTo::create(0.25f, 255))}));
}

void BM_ActionFrame(benchmark::State& state) {
    const int count = int(state.range(0));
    auto* director = Director::getInstance();
    director->reset();
    director->setView(new View(Size(960, 640)));
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop(kStep);
    for (int i = 0; i < count; ++i) {
        Node* node = Node::create();
        node->setPosition(float(i % 960), float(i % 640));
        scene->addChild(node);
        node->runAction(makeLoop(i));
    }
    // Warm up: a few full loops, so every lazily grown buffer has reached its size.
    for (int i = 0; i < 240; ++i)
        director->mainLoop(kStep);

    const size_t allocationsBefore = g_allocations;
    double ns = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        director->mainLoop(kStep);
        auto t1 = std::chrono::steady_clock::now();
        ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    }
    const size_t allocations = g_allocations - allocationsBefore;  // before the counters map allocates
    const double frames = double(state.iterations());
    state.counters["running_actions"] = double(director->getActionManager()->getNumberOfRunningActions());
    state.counters["ns_per_action_per_frame"] = ns / (frames * count);
    state.counters["allocations_per_frame"] = double(allocations) / frames;
    director->reset();
}
BENCHMARK(BM_ActionFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
