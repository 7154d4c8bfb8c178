#pragma once

#include <string>
#include <vector>

#include "framework/JsonUtil.h"
#include "lobby/shop/PayingScreen.h"

namespace kel {

// The match entry ("layout/zonematch.kel"), opened with the match zone as its root's user data (or none:
// every match). It lists the zone's matches from "/rest/GameService/matches" as "layout/zonematch_item.kel"
// items (start, fee in tickets or chips, prize, entrants); "报 名" enters one ("/rest/GameService/match/<id>",
// the server keeps the entry and takes the fee) and an entered match shows "已报名". "ticketLabel" shows the
// player's tickets and "buyTicket" buys one through the store (the shop's ticket product). While the screen
// is shown its own "iap_callback" replaces the application's and confirms the payment itself; the
// application's comes back when the screen leaves.
class ZoneMatchController : public PayingScreen {
    KEL_DECLARE_CLASS(ZoneMatchController)
  public:
    void enterStage() override;
    void leaveStage() override;

    virtual void loadZoneMatch();
    // The products arrived: the ticket product is what "buyTicket" buys.
    virtual void loadZoneMatchResult(std::vector<Product*>& products);
    // A ticket purchase.
    virtual void onZoneMatchClicked(Product* product);

    void onPaySuccess(std::string orderNum, std::string receipt);

    // The matches: asks the list, shows a reply of it, enters one.
    void loadMatches();
    void loadMatchesResult(rapidjson::Document& document);
    void enterMatch(int32_t matchId, const std::string& title);

    int32_t tickets() const { return m_tickets; }
    Product* ticketProduct() const { return m_ticketProduct; }

    static constexpr const char* kEnterFailure = "报名失败啦! 亲确认您的网络是否正常哦.";

  private:
    Zone* m_zone = nullptr;
    Product* m_ticketProduct = nullptr;
    int32_t m_tickets = 0;
    bool m_entering = false;  // one entry request at a time
};

}  // namespace kel
