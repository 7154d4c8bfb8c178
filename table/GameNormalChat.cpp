// The table side of chat: the "talk" button opens and closes the panel, a pick goes out as "msg", and
// every "msg" that comes back shows at the sender's seat.
#include "data/KelManager.h"
#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/GifSprite.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "table/ChatController.h"
#include "table/ChatMessage.h"
#include "table/GameNormalController.h"
#include "table/TableKeys.h"
#include "table/TableMessages.h"
#include "table/TableNodes.h"

namespace table {

using kel::JsonUtil;

// onInitView calls this before the socket is opened, so the list is filled by the time onChating
// turns a phrase number into text.
void GameNormalController::putMessage() {
    ChatController::fillQuickPhrases();
}

// Works as a toggle on chatOpen. Removing the panel can run its exit callback, which resets the
// same two fields; resetting them here as well covers a panel that is already gone.
void GameNormalController::onTalk() {
    if (chatOpen) {
        if (engine::Node* panel = chatPanel.get()) panel->removeFromParent();
        chatPanel = nullptr;
        chatOpen = false;
        return;
    }
    engine::Node* panel = kel::KelDirector::getInstance()->addNode(getOwner(), "layout/chat.kel", nullptr);
    if (!panel) return;
    chatPanel = panel;
    chatOpen = true;
    engine::WeakPtr<GameNormalController> weak(this);
    engine::WeakPtr<engine::Node> weakPanel(panel);
    // After a pick the panel removes itself without passing through onTalk, so this callback
    // resets the state. Otherwise the next press of "talk" would only clear the old state instead
    // of opening a panel.
    panel->setOnExitCallback([weak, weakPanel] {
        // Only the panel this table has open now: an older one leaving must not close a newer one.
        auto* self = weak.get();
        if (self && self->chatPanel.get() == weakPanel.get()) {
            self->chatOpen = false;
            self->chatPanel = nullptr;
        }
    });
    // The message lives only for this call, which is enough because sendChat builds its frame at
    // once.
    ChatController::Chat(panel, [weak](ChatMessage* message) {
        auto* self = weak.get();
        if (self && message && !self->exiting) self->sendChat(*message);
    });
}

// Nothing is drawn here; the bubble or emoticon appears when onChating receives a message. Mind
// the argument order: content comes second, ahead of sender and receiver, while ChatMessage
// declares it last.
void GameNormalController::sendChat(const ChatMessage& message) {
    engine::log("GameNormalController ChatId %d", message.content);
    send(TableMessages::msg(message.type, message.content, message.from, message.to));
}

// Shows a chat message only when receiving is enabled (the default), the own player is seated and
// the sender is a known player with a seat on the table. Anything else is dropped without a sound.
void GameNormalController::onChating(const rapidjson::Value& doc) {
    if (!engine::UserDefault::getInstance()->getBoolForKey("enable_recvmesg", true)) return;
    if (Self()->position <= 0) return;
    const int type = JsonUtil::getInt(doc, kChatType);
    const int from = JsonUtil::getInt(doc, kChatFrom);
    const int content = JsonUtil::getInt(doc, kChatContent);
    PlayerInfo* sender = findPlayer(from);
    engine::log("msgFrom==%d", from);
    if (from <= 0 || !sender) return;
    engine::log("msgType==%d", type);
    engine::Node* parent = tableNode.get();
    engine::Node* seat = sender->seatNode.get();
    if (!parent || !seat) return;
    const engine::Vec2 seatAt = seat->getPosition();
    if (type == 0) {
        const auto& phrases = kel::KelManager::getInstance()->quickPhrases;
        std::string text;
        // Phrase numbers start at 1: 23 reads index 22. A number such as 0 or 24 leaves the text
        // empty, so no bubble appears and the chime plays.
        if (content >= 1 && size_t(content) <= phrases.size()) text = phrases[size_t(content) - 1];
        if (!text.empty()) {
            engine::RefPtr<kel::KelReader> reader(kel::KelReader::create());
            auto* root = dynamic_cast<engine::Node*>(reader->read(parent, "layout/chattip.kel"));
            if (root) {
                if (engine::Label* l = kChatTipNodes.label(reader.get(), "chat_text")) l->setString(text);
                if (engine::Sprite* bg = kChatTipNodes.sprite(reader.get(), "chat_bg")) {
                    // Seats in the upper part get the bubble below them, the others above: a seat
                    // at y = 600 puts it at 490, one at y = 100 puts it at 210.
                    bg->setPosition(seatAt + engine::Vec2(0, seatAt.y > 384 ? -110 : 110));
                    engine::WeakPtr<engine::Node> weakRoot(root);
                    // The action runs on the background but removes the root, so the text goes
                    // with it.
                    bg->runAction(engine::Sequence::create(engine::DelayTime::create(3.0f),
                                                           engine::CallFunc::create([weakRoot] {
                                                               if (engine::Node* r = weakRoot.get())
                                                                   r->removeFromParent();
                                                           })));
                }
                root->setLocalZOrder(11000);
                parent->addChild(root);
            }
        }
        // A spoken phrase when the resource pack has the speaker's recording, else the chat chime.
        const std::string voice =
            engine::stringFormat("sound/%d.mp3", sender->gender == 1 ? content + 1999 : content + 999);
        auto* files = engine::FileUtils::getInstance();
        // The file number is the phrase number plus an offset chosen by gender: phrase 5 is
        // "sound/2004.mp3" for gender 1 and "sound/1004.mp3" otherwise. Requiring a text keeps a
        // number outside the phrase list from selecting a recording.
        const bool spoken = !text.empty() && files->isFileExist(files->fullPathForFilename(voice));
        playSound(spoken ? voice : "exp/exp.mp3");
        engine::log("content==%s", text.c_str());
    } else if (type == 1) {
        // Emoticons arrive negative, so -3 loads "exp/exp3.gif". If the picture is missing the
        // chime still plays.
        const std::string file = engine::FileUtils::getInstance()->fullPathForFilename(
            engine::stringFormat("exp/exp%d.gif", -content));
        engine::log("gifname==%s", file.c_str());
        engine::GifSprite* gif = file.empty() ? nullptr : engine::GifSprite::create(file);
        playSound("exp/exp.mp3");
        if (gif) {
            gif->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            gif->setPosition(seatAt);
            // Lower than the 11000 of a phrase bubble, so the text stays readable when both
            // overlap.
            gif->setLocalZOrder(10000);
            parent->addChild(gif);
            gif->runAction(engine::Sequence::create(engine::DelayTime::create(5.0f),
                                                    engine::FadeTo::create(1.0f, 0),
                                                    engine::RemoveSelf::create()));
        }
    }
}

}  // namespace table
