/*
 * Queries over a recorded page, each a linear scan of the item or link list. The pointers they
 * return lead into the model's own vectors, so they dangle once the model is destroyed or those
 * lists are changed.
 */
#include "engine/web/PageModel.h"

namespace engine {
namespace web {

std::vector<const PageItem*> PageModel::itemsOf(PageItem::Kind kind) const {
    std::vector<const PageItem*> out;
    for (const PageItem& item : items)
        if (item.kind == kind) out.push_back(&item);
    return out;
}

const PageItem* PageModel::findText(const std::string& text) const {
    for (const PageItem& item : items)
        if (item.kind == PageItem::Kind::TEXT && item.text.find(text) != std::string::npos) return &item;
    return nullptr;
}

const PageLink* PageModel::linkAt(float x, float y) const {
    // Later links are drawn above earlier ones.
    for (auto it = links.rbegin(); it != links.rend(); ++it)
        if (it->box.contains(x, y)) return &*it;
    return nullptr;
}

}  // namespace web
}  // namespace engine
