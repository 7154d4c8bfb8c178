#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/KelController.h"
#include "table/ChatMessage.h"

namespace engine {
class Node;
class Ref;
namespace ui {
class ListView;
class Widget;
}  // namespace ui
}  // namespace engine

namespace table {

// The chat panel ("layout/chat.kel"): a tab of quick phrases and a tab of six animated emoticons. A pick
// hides the panel, removes it 0.1 s later and hands the choice to the pick callback.
class ChatController : public kel::KelController {
    KEL_DECLARE_CLASS(ChatController)
  public:
    // The message is valid only during the call.
    using PickCallback = std::function<void(ChatMessage*)>;

    // The 23 quick phrases in their wire order (phrase n is entry n - 1).
    static const std::vector<std::string>& defaultQuickPhrases();
    // Empties the data manager's quick phrases and appends the 23.
    static void fillQuickPhrases();
    // The emoticon file of number n (1 to 6): "exp/expN.gif".
    static std::string emoticonFile(int n);

    // Sets the pick callback of the ChatController on `node`; nothing when it has none.
    static void Chat(engine::Node* node, PickCallback callback);

    void enterStage() override;
    void leaveStage() override;
    void refreshListView();
    void btnClick(engine::Ref* sender);
    void onChating() {}

    int getActiveTab() const { return m_tab; }

  private:
    void selectTab(int tab);
    void addPhraseRow(size_t row);
    void addEmoticonRow(size_t row);
    engine::ui::Widget* rowButton(float x, float y, float width, float height, int tag);

    PickCallback m_callback;
    engine::ui::Widget* m_soundTab = nullptr;
    engine::ui::Widget* m_expTab = nullptr;
    engine::Node* m_soundPointer = nullptr;
    engine::Node* m_expPointer = nullptr;
    engine::ui::ListView* m_listView = nullptr;
    engine::Node* m_chatBg = nullptr;
    int m_tab = 0;
    float m_listHeight = 0;
    float m_listWidth = 0;
};

}  // namespace table
