#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kel {

// Store payments reported paid but not yet confirmed to the lobby server ("/rest/GameService/pay_result").
// Each order number and receipt is written to a file in the writable directory before the confirmation is
// sent, and leaves it only when the server answers 200, so a payment survives a failed confirmation, a
// time-out and a kill at any moment. What is left is sent again (resend()) whenever the lobby is entered.
// The server credits a receipt once, so sending one again is safe; one is never in flight twice.
class PendingReceipts {
  public:
    struct Entry {
        std::string orderNum;
        std::string receipt;
        int32_t userId = 0;
    };
    // The reply of a confirmation: status (Part of the JSON requests' codes) and document.
    using Reply = std::function<void(int status, rapidjson::Document& document)>;

    static PendingReceipts* getInstance();
    // Forgets the in-memory state and reads the file again (tests simulate a restart with it).
    static void reload();

    // Keeps the receipt durably, then posts the confirmation (never cancelled: it outlives every screen).
    // `reply` runs after the entry has been dropped on 200; the entry stays on any other status.
    void confirm(const std::string& orderNum, const std::string& receipt, Reply reply);
    // Posts every kept receipt of the logged-in user that is not in flight; a confirmed one sets the chips.
    void resend();

    const std::vector<Entry>& entries() const { return m_entries; }
    // The file the entries live in.
    static std::string filePath();
    // Sets the user's chips from a confirmation reply ("score", low 32 bits sign-extended) and posts
    // "refreshData".
    static void applyScore(rapidjson::Document& document);

  private:
    PendingReceipts();
    void load();
    bool save() const;
    void send(const Entry& entry, Reply reply);

    std::vector<Entry> m_entries;
    std::set<std::string> m_inFlight;  // order numbers whose confirmation has not been answered yet
};

}  // namespace kel
