#pragma once

#include <functional>
#include <string>

#include "engine/ui/ListView.h"
#include "framework/KelNodeNeeds.h"

namespace engine {
class Node;
}

namespace kel {

class KelNodeNeeds;
class KelReader;

// The lists of the shop, the match screen, the activities and the recommendations: one item layout per
// record, each read by a reader of its own (no controllers), added to a list view.
namespace ItemList {

// Scrolling along `direction` with bounce, a nine-patch background and items centred across the list.
void setUp(engine::ui::ListView* list, engine::ui::ScrollView::Direction direction);

// One item: its layout's root, the reader that knows its names (kept alive by the root) and the names the
// controller declares for the item layout.
struct Item {
    engine::Node* root = nullptr;
    KelReader* reader = nullptr;
    const KelNodeNeeds* needs = nullptr;
};
// Reads `path` as a new item whose names `needs` declares (its layout is `path`); null root when the
// layout cannot be read (logged).
Item read(const std::string& path, const KelNodeNeeds& needs);

// Sets the text of a label or text widget named `name` of the item, whichever it is; false when missing.
bool setText(const Item& item, const std::string& name, const std::string& text);
// The button `name` of the item calls `onClick` (after the log line "visit"); false when missing.
bool onVisit(const Item& item, const std::string& name, void* userData, std::function<void(void*)> onClick);

}  // namespace ItemList
}  // namespace kel
