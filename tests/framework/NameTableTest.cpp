// The reader's name table against a plain map: many names that differ only in their last characters
// (as generated layouts write them), written twice, looked up, absent, and freed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"
#include "framework/reader/NameTable.h"

TEST(NameTable, KeepsEveryNameInFirstWrittenOrderAndTheLaterObjectOfEach) {
    kel::NameTable table;
    std::map<std::string, engine::Ref*> expected;
    std::vector<engine::RefPtr<engine::Node>> nodes;
    std::vector<std::string> order;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 3000; ++i) {
            std::string name =
                i % 3 == 0 ? "item" + std::to_string(i) : "group_panel_row_" + std::to_string(i);
            if (round == 1 && i % 2) continue;
            nodes.emplace_back(engine::Node::create());
            table.insert_or_assign(name, nodes.back().get());
            if (round == 0) order.push_back(name);
            expected[name] = nodes.back().get();
        }
    engine::AutoreleasePool::getInstance()->clear();  // the nodes are held here alone
    ASSERT_EQ(table.size(), expected.size());
    for (const auto& [name, object] : expected) {
        EXPECT_EQ(table.get(name), object) << name;
        ASSERT_NE(table.find(name), table.end());
        EXPECT_EQ(table.find(name)->second.get(), object);
    }
    size_t at = 0;
    for (const auto& [name, ref] : table)
        EXPECT_EQ(name, order[at++]);

    EXPECT_EQ(table.get("item1"), nullptr);  // never written: 1 % 3 != 0
    EXPECT_EQ(table.count("item1"), 0u);
    EXPECT_EQ(table.get(""), nullptr);
    EXPECT_EQ(table.size(), expected.size());  // asking added nothing

    // A freed object reads as null; the name stays until written again.
    engine::Ref* first = table.get("item0");
    ASSERT_NE(first, nullptr);
    for (auto& node : nodes)
        if (node.get() == first) node = nullptr;
    EXPECT_EQ(table.get("item0"), nullptr);
    EXPECT_EQ(table.count("item0"), 1u);
    table["item0"] = nodes.back().get();
    EXPECT_EQ(table.get("item0"), nodes.back().get());

    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.get("item3"), nullptr);
}
