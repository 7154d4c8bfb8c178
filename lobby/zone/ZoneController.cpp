/*
 * Fills the zone list with the zones of one type. The type is read from the stored "zone_type" on
 * entering the stage, then picks the title picture and filters the zones held by KelManager. A
 * zone of another type gets no item.
 */
#include "lobby/zone/ZoneController.h"

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ListView.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "lobby/common/LobbyList.h"

namespace kel {

KEL_DEFINE_CLASS(ZoneController)

namespace {
const KelNodeNeeds kNodes("ZoneController", "",
                          {{"titlesData", NodeKind::List},
                           {"zoneTitle", NodeKind::Sprite},
                           {"listView", NodeKind::ListView}});
}  // namespace

void ZoneController::enterStage() {
    KelController::enterStage();
    zoneType = engine::UserDefault::getInstance()->getIntegerForKey("zone_type", 1);
    if (!m_reader) return;
    std::vector<std::string> titles = kNodes.list(m_reader, "titlesData");
    for (const std::string& title : titles)
        engine::log("list value %s", title.c_str());
    // Types count from 1 and titles from 0, so type 2 shows titles[1]. A stored type outside the
    // list, say 4 with three titles, leaves the title picture as the layout has it.
    if (zoneType >= 1 && zoneType <= static_cast<int32_t>(titles.size()))
        showFrame(kNodes.sprite(m_reader, "zoneTitle"), titles[static_cast<size_t>(zoneType - 1)]);
    initListView();
}

void ZoneController::initListView() {
    auto* list = kNodes.get<engine::ui::ListView>(m_reader, "listView", NodeKind::ListView);
    if (!list) return;
    list->setScrollBarEnabled(false);
    list->setDirection(engine::ui::ScrollView::Direction::HORIZONTAL);
    for (Zone* zone : KelManager::getInstance()->zones)
        if (zone->type == zoneType) KelDirector::getInstance()->addNode(list, "layout/zone_item.kel", zone);
}

void ZoneController::leaveStage() {
    KelController::leaveStage();
}

}  // namespace kel
