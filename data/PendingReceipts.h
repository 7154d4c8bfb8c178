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
// sent, and leaves the queue only when the server answers 200 or refuses it for good, so a payment survives
// a failed confirmation, a time-out and a kill at any moment. What is left is sent again (resend()) whenever
// the lobby is entered. The server credits a receipt once, so sending one again is safe; one is never in
// flight twice.
//
// A receipt reported while nobody is logged in (user id 0) waits for the next login and goes with that
// user's session: the server knows whose order it is. A refusal for good (a 4xx other than 401, 403, 408 and
// 429) moves a receipt to the refused list (kept in the file, logged, never sent again); an ownerless one
// refused with 404 is only not offered to that user again. Time-outs, refused connections, 5xx and the
// statuses above are retried.
class PendingReceipts {
  public:
    struct Entry {
        std::string orderNum;
        std::string receipt;
        int32_t userId = 0;  // 0: reported while nobody was logged in
        // Users whose session answered 404 for this ownerless receipt (it is not their order).
        std::vector<int32_t> notOf;
    };
    // The reply of a confirmation: the status (the director's JSON result code) and the document.
    using Reply = std::function<void(int status, rapidjson::Document& document)>;

    static PendingReceipts* getInstance();
    // Forgets the in-memory state and reads the file again (tests simulate a restart with it).
    static void reload();

    // Keeps the receipt durably, then posts the confirmation (never cancelled: it outlives every screen) when
    // a user is logged in. `reply` runs after the entry has been dropped on 200 or moved to the refused list;
    // it does not run for a receipt that waits for a login.
    void confirm(const std::string& orderNum, const std::string& receipt, Reply reply);
    // Posts every kept receipt of the logged-in user, and every ownerless one, that is not in flight; a
    // confirmed one sets the chips.
    void resend();

    const std::vector<Entry>& entries() const { return m_entries; }
    // Receipts the server refused for good.
    const std::vector<Entry>& refused() const { return m_refused; }
    // A status after which the same receipt can never be accepted.
    static bool refusedForGood(int status);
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
    void answered(const std::string& orderNum, int32_t user, int status);
    bool sendable(const Entry& entry, int32_t user) const;

    std::vector<Entry> m_entries;
    std::vector<Entry> m_refused;
    std::set<std::string> m_inFlight;  // order numbers whose confirmation has not been answered yet
};

}  // namespace kel
