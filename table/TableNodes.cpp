/*
 * Lists the nodes the table's controller expects, one list for each layout it works with, and
 * offers two helpers for reaching into a node tree by name. Each list pairs a node name with the
 * kind of node it has to be, so the lists and the layouts must change together. The helpers do not
 * consult the lists: findNamed walks the live tree, and setChipAmount builds on it.
 */
#include "table/TableNodes.h"

#include "engine/scene/Label.h"
#include "engine/scene/Node.h"

namespace table {

using kel::NodeKind;

// The nodes of the table screen itself. chair0 to chair5 match the screen chairs 0 to 5 in
// PlayerInfo::chair, so another chair would need an entry here as well as a wider range there.
const kel::KelNodeNeeds kTableNodes("GameNormalController", "",
                                    {{"table", NodeKind::Node},
                                     {"roomInfoLabel", NodeKind::Label},
                                     {"stakesLabel", NodeKind::Label},
                                     {"tableNameLabel", NodeKind::Label},
                                     {"chair0", NodeKind::Sprite},
                                     {"chair1", NodeKind::Sprite},
                                     {"chair2", NodeKind::Sprite},
                                     {"chair3", NodeKind::Sprite},
                                     {"chair4", NodeKind::Sprite},
                                     {"chair5", NodeKind::Sprite},
                                     {"menuDialog", NodeKind::Sprite},
                                     {"pokerhandDialog", NodeKind::Sprite},
                                     {"raiseListView", NodeKind::ListView},
                                     {"clockLabel", NodeKind::Label},
                                     {"topNotice", NodeKind::Label},
                                     {"topNoticeBg", NodeKind::Sprite},
                                     {"waitTab", NodeKind::Node},
                                     {"actionTab", NodeKind::Node},
                                     {"raiseTab", NodeKind::Node},
                                     {"raiseTabBg", NodeKind::Sprite},
                                     {"sitTab", NodeKind::Node},
                                     {"check0", NodeKind::Sprite},
                                     {"check1", NodeKind::Sprite},
                                     {"check2", NodeKind::Sprite},
                                     {"dealCardNode", NodeKind::Node},
                                     {"publicCard0", NodeKind::Node},
                                     {"potChip1", NodeKind::Node},
                                     {"girl", NodeKind::Node},
                                     {"menu", NodeKind::Widget},
                                     {"setting", NodeKind::Widget},
                                     {"talk", NodeKind::Widget},
                                     {"back", NodeKind::Widget},
                                     {"reward", NodeKind::Widget},
                                     {"change", NodeKind::Widget},
                                     {"standup", NodeKind::Widget},
                                     {"pokerhand", NodeKind::Widget},
                                     {"autoCallAny", NodeKind::Widget},
                                     {"autoCallCur", NodeKind::Widget},
                                     {"autoCheckOrFold", NodeKind::Widget},
                                     {"raise", NodeKind::Widget},
                                     {"call", NodeKind::Widget},
                                     {"check", NodeKind::Widget},
                                     {"allin", NodeKind::Widget},
                                     {"fold", NodeKind::Widget},
                                     {"sit", NodeKind::Widget}});

// The seat layout as the table's controller uses it. PlayerSpriteController keeps its own list for
// the same seat; all of these names but "thinking" are in both, so a rename there has to be made
// here too.
const kel::KelNodeNeeds kSeatNodes("GameNormalController", "layout/player.kel",
                                   {{"card_font", NodeKind::Node},
                                    {"card_show", NodeKind::Node},
                                    {"card_back", NodeKind::Node},
                                    {"card_type_label", NodeKind::Label},
                                    {"card_poker_hand", NodeKind::Sprite},
                                    {"win", NodeKind::Node},
                                    {"winbg", NodeKind::Node},
                                    {"status", NodeKind::Sprite},
                                    {"thinking", NodeKind::Node}});

// Both gender marks are separate nodes, so showing one means hiding the other.
const kel::KelNodeNeeds kPlayerInfoNodes("GameNormalController", "layout/playerinfo.kel",
                                         {{"avatar", NodeKind::Sprite},
                                          {"genderGirl", NodeKind::Node},
                                          {"genderBoy", NodeKind::Node},
                                          {"nicknameLabel", NodeKind::Label},
                                          {"scoreLabel", NodeKind::Label},
                                          {"userIDLabel", NodeKind::Label},
                                          {"levelLabel", NodeKind::Label},
                                          {"winLabel", NodeKind::Label},
                                          {"runLabel", NodeKind::Label}});

// One entry of the raise list. Its "allin" is a sprite, unlike the widget of the same name in
// kTableNodes; the two belong to different layouts and do not clash.
const kel::KelNodeNeeds kRaiseItemNodes("GameNormalController", "layout/raise_item.kel",
                                        {{"allin", NodeKind::Sprite},
                                         {"count", NodeKind::Label},
                                         {"btn", NodeKind::Widget}});

// "chat_bg" must be a sprite here, while the seat's node of that name may be any node.
const kel::KelNodeNeeds kChatTipNodes("GameNormalController", "layout/chattip.kel",
                                      {{"chat_text", NodeKind::Label}, {"chat_bg", NodeKind::Sprite}});

// Searches depth first, starting with the root itself, and returns the first match. A match deep
// inside the first child therefore wins over a direct second child of the same name, so names
// should be unique below the root passed in. A null root gives null, and so does a name that is
// nowhere in the tree.
engine::Node* findNamed(engine::Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    // Each child's whole subtree is finished before its next sibling is looked at.
    for (engine::Node* child : root->getChildren())
        if (engine::Node* found = findNamed(child, name)) return found;
    return nullptr;
}

// Writes the amount as plain digits, 1500 as "1500", into the label "chip_num" at any depth below
// the chip. A null chip, a missing label or a node of another kind all end as a null cast, and
// nothing is written.
void setChipAmount(engine::Node* chip, int amount) {
    if (auto* l = dynamic_cast<engine::Label*>(findNamed(chip, "chip_num")))
        l->setString(std::to_string(amount));
}

}  // namespace table
