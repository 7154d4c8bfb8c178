/*
 * Builds list rows from layout files and fills them by name. A caller prepares its list once with
 * setUp, then for each record calls read, checks the root, and passes the returned Item to setText
 * and onVisit before adding the root to the list. The Item carries the reader and the declared
 * names, so equal names in different rows do not clash.
 */
#include "lobby/shop/ItemList.h"

#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextBMFont.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"

namespace kel {
namespace ItemList {

void setUp(engine::ui::ListView* list, engine::ui::ScrollView::Direction direction) {
    // Callers log a missing list and still call this, so null has to be accepted.
    if (!list) return;
    list->setDirection(direction);
    list->setBounceEnabled(true);
    list->setBackGroundImageScale9Enabled(true);
    list->setGravity(direction == engine::ui::ScrollView::Direction::HORIZONTAL
                         ? engine::ui::ListView::Gravity::CENTER_HORIZONTAL
                         : engine::ui::ListView::Gravity::CENTER_VERTICAL);
}

Item read(const std::string& path, const KelNodeNeeds& needs) {
    Item item;
    // Only the address is kept, so the declarations must outlive the item; the controllers pass
    // constants of file scope.
    item.needs = &needs;
    KelReader* reader = KelReader::create();
    auto* root = dynamic_cast<engine::Node*>(reader->read(nullptr, path));
    if (!root) {
        engine::log("can't find kel file %s ", path.c_str());
        // The reader stays null here, which makes a later setText on this item return false.
        return item;
    }
    item.root = root;
    item.reader = reader;
    return item;
}

bool setText(const Item& item, const std::string& name, const std::string& text) {
    if (!item.reader || !item.needs) return false;
    const NodeNeed* need = item.needs->need(name);
    // The declared kind picks the lookup. A name declared as Label is sought only as a label;
    // another kind, or an undeclared name, is sought as a widget and must be a TextBMFont.
    if (need && need->kind == NodeKind::Label) {
        if (engine::Label* label = item.needs->label(item.reader, name)) {
            label->setString(text);
            return true;
        }
    } else if (auto* bm = dynamic_cast<engine::ui::TextBMFont*>(item.needs->widget(item.reader, name))) {
        bm->setString(text);
        return true;
    }
    engine::log("item has no text %s", name.c_str());
    return false;
}

bool onVisit(const Item& item, const std::string& name, void* userData, std::function<void(void*)> onClick) {
    auto* button =
        item.needs ? item.needs->get<engine::ui::Button>(item.reader, name, NodeKind::Button) : nullptr;
    if (!button) {
        engine::log("item has no button %s", name.c_str());
        return false;
    }
    button->setUserData(userData);
    // The button owns this listener, so the captured pointer lives as long as the listener does.
    // The user data is read at the click, so a later setUserData changes what onClick receives.
    button->addClickEventListener([button, onClick](engine::Ref*) {
        engine::log("visit");
        onClick(button->getUserData());
    });
    return true;
}

}  // namespace ItemList
}  // namespace kel
