#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WeakPtr.h"
#include "engine/scene/Node.h"

using namespace engine;

namespace {
// Reads its own weak handle while being destroyed: the handle must already be dark.
struct Probe : Node {
    // Both pointers must be set before the probe is released, since its destructor follows them
    // unchecked.
    WeakPtr<Node>* self = nullptr;
    bool* sawItselfWhileDying = nullptr;
    ~Probe() override { *sawItselfWhileDying = self->get() != nullptr; }
};
}  // namespace

TEST_F(EngineTest, WeakHandleReadsNullOnceTheObjectDies) {
    WeakPtr<Node> weak;
    WeakPtr<Node> copy;
    {
        RefPtr<Node> node = Node::create();
        weak = node.get();
        copy = weak;
        frames(1);
        EXPECT_EQ(weak.get(), node.get());
        EXPECT_FALSE(weak.expired());
        EXPECT_EQ(node->getReferenceCount(), 1u);  // handles do not own
    }
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_TRUE(weak.expired());
    // A handle that never had a target is not expired, so expired() tells a dead object from an
    // empty handle.
    EXPECT_FALSE(WeakPtr<Node>().expired());
}

TEST_F(EngineTest, WeakHandlesGoDarkBeforeDestructorsRunAndOutliveTheObject) {
    auto* probe = new Probe();
    WeakPtr<Node> weak(probe);
    bool sawItself = true;
    probe->self = &weak;
    probe->sawItselfWhileDying = &sawItself;
    {
        WeakPtr<Node> second(probe);
        WeakPtr<Node> moved(std::move(second));
        EXPECT_EQ(second.get(), nullptr);
        EXPECT_EQ(moved.get(), probe);
    }
    // Drops the only reference, the one from new; the handles created in the block above never
    // added any.
    probe->release();
    EXPECT_FALSE(sawItself);
    EXPECT_EQ(weak.get(), nullptr);
    RefPtr<Node> again = Node::create();
    weak = again.get();
    EXPECT_EQ(weak.get(), again.get());
}

// Object memory is reused from per-thread free lists: a handle to a dead object stays dark even when a new
// object of the same size takes its place, and objects may die on another thread than the one that made them.
TEST_F(EngineTest, WeakHandlesStayDarkWhenTheMemoryIsReusedAndObjectsCrossThreads) {
    WeakPtr<Node> weak;
    {
        RefPtr<Node> node = Node::create();
        weak = node.get();
        frames(1);
    }
    RefPtr<Node> successor = Node::create();  // likely in the dead node's block
    frames(1);
    EXPECT_EQ(weak.get(), nullptr);

    std::vector<RefPtr<Node>> made;
    std::thread maker([&] {
        for (int i = 0; i < 64; ++i) {
            Node* n = new Node();  // made on the worker, dies on the main thread
            made.emplace_back(n);
            n->release();
        }
        delete new Node();  // one freed on the worker: its thread's blocks go back as it ends
    });
    maker.join();
    for (auto& n : made)
        EXPECT_EQ(n->getReferenceCount(), 1u);
    made.clear();
    RefPtr<Node> afterwards = Node::create();
    EXPECT_EQ(afterwards->getReferenceCount(), 2u);  // held here and by the release pool
}
