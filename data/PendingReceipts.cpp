/*
 * Carries each paid receipt from its report to the server's answer. confirm() stores a new receipt
 * through save() before send() posts it, and the reply goes to answered(), which drops the entry,
 * moves it to the refused list or leaves it for the next resend(). The constructor fills both
 * lists from the file, and later changes to them rewrite the whole file. The order number is the
 * key that ties the lists, the in-flight set and the replies together, while sendable() decides
 * for confirm() and resend() alike whether the current session may offer a receipt.
 */
#include "data/PendingReceipts.h"

#include <fcntl.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "engine/event/NotificationCenter.h"
#include "engine/io/FileUtils.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"

namespace kel {

namespace {

PendingReceipts* s_instance = nullptr;

// Writes all of `data` and flushes it to the disk; false on any failure.
bool writeSynced(const std::string& path, const std::string& data) {
    // O_TRUNC clears what an interrupted earlier write may have left; mode 0600 lets only the
    // app's own user read the receipts.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    // write() may take only part of the data, so the loop goes on from the first unwritten byte.
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += size_t(n);
    }
    bool ok = ::fsync(fd) == 0;
    // close() stands first so that the descriptor is released even when fsync() failed.
    return ::close(fd) == 0 && ok;
}

// Flushes the directory entry, without which a rename may be lost in a power cut. A failure is
// ignored, since the file's own data is already on the disk.
void syncDirectory(const std::string& file) {
    // Keeps the slash: "/a/b.json" gives "/a/". Without a slash, npos + 1 wraps to 0 and the empty
    // result means the current directory.
    std::string dir = file.substr(0, file.find_last_of('/') + 1);
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

PendingReceipts* PendingReceipts::getInstance() {
    if (!s_instance) s_instance = new PendingReceipts();
    return s_instance;
}

void PendingReceipts::reload() {
    // Pointers and references taken from the old instance end here. The in-flight set starts empty
    // again, so an order still awaiting its reply can be posted a second time.
    delete s_instance;
    s_instance = nullptr;
    getInstance();
}

PendingReceipts::PendingReceipts() {
    load();
}

std::string PendingReceipts::filePath() {
    return engine::FileUtils::getInstance()->getWritablePath() + "pending_receipts.json";
}

void PendingReceipts::load() {
    const std::string path = filePath();
    if (!engine::FileUtils::getInstance()->isFileExist(path)) return;
    const std::string text = engine::FileUtils::getInstance()->getStringFromFile(path);
    rapidjson::Document doc;
    // Valid JSON that is not an array is set aside too. Both lists then stay empty, and the next
    // save() starts a new file under the usual name.
    if (!JsonUtil::parse(doc, text.data(), text.size()) || !doc.IsArray()) {
        // Never overwrite what may still be a paid receipt: keep the file aside for a person to look at.
        std::string aside = path + ".unreadable";
        std::rename(path.c_str(), aside.c_str());
        engine::log("pending receipts: %s is unreadable, kept as %s", path.c_str(), aside.c_str());
        return;
    }
    for (const auto& e : doc.GetArray()) {
        Entry entry;
        entry.orderNum = JsonUtil::getString(&e, "orderNum");
        entry.receipt = JsonUtil::getString(&e, "receipt");
        entry.userId = JsonUtil::getInt(&e, "userId");
        const rapidjson::Value& notOf = JsonUtil::getValue(&e, "notOf");
        if (notOf.IsArray())
            for (const auto& id : notOf.GetArray())
                if (id.IsInt()) entry.notOf.push_back(id.GetInt());
        // Without an order number no reply could be matched to the entry.
        if (entry.orderNum.empty()) continue;
        const rapidjson::Value& refused = JsonUtil::getValue(&e, "refused");
        (refused.IsBool() && refused.GetBool() ? m_refused : m_entries).push_back(entry);
    }
}

bool PendingReceipts::save() const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    // One array as before; refused receipts carry "refused": true, so an older reader still finds them.
    auto write = [&w](const Entry& e, bool refused) {
        w.StartObject();
        w.Key("orderNum");
        w.String(e.orderNum.c_str(), rapidjson::SizeType(e.orderNum.size()));
        w.Key("receipt");
        w.String(e.receipt.c_str(), rapidjson::SizeType(e.receipt.size()));
        w.Key("userId");
        w.Int(e.userId);
        // Left out when empty; load() reads a missing "notOf" as an empty list.
        if (!e.notOf.empty()) {
            w.Key("notOf");
            w.StartArray();
            for (int32_t id : e.notOf)
                w.Int(id);
            w.EndArray();
        }
        if (refused) {
            w.Key("refused");
            w.Bool(true);
        }
        w.EndObject();
    };
    w.StartArray();
    for (const Entry& e : m_entries)
        write(e, false);
    for (const Entry& e : m_refused)
        write(e, true);
    w.EndArray();
    // A new file flushed to the disk, then renamed over the old one: a kill leaves the old or the new list.
    const std::string path = filePath();
    // The temporary file sits in the same directory, because rename() replaces a file atomically
    // only within one file system.
    const std::string temp = path + ".tmp";
    if (!writeSynced(temp, std::string(buffer.GetString(), buffer.GetSize())) ||
        std::rename(temp.c_str(), path.c_str()) != 0) {
        engine::log("pending receipts: can't write %s", path.c_str());
        return false;
    }
    syncDirectory(path);
    return true;
}

// For example 400 and 404 are final, while 429, 500 and any code below 400 leave the receipt
// queued.
bool PendingReceipts::refusedForGood(int status) {
    return status >= 400 && status < 500 && status != 401 && status != 403 && status != 408 && status != 429;
}

// An owned receipt goes only with its owner's session. An ownerless one goes with any session not
// listed in notOf: with notOf {7}, user 7 is passed over and user 9 may try.
bool PendingReceipts::sendable(const Entry& e, int32_t user) const {
    if (user == 0 || m_inFlight.count(e.orderNum)) return false;
    if (e.userId == 0) return std::find(e.notOf.begin(), e.notOf.end(), user) == e.notOf.end();
    return e.userId == user;
}

// The early returns below drop `reply` without calling it, also when the order is refused already,
// in flight or another player's.
void PendingReceipts::confirm(const std::string& orderNum, const std::string& receipt, Reply reply) {
    const int32_t user = KelManager::getInstance()->sessionUserId();
    for (const Entry& e : m_refused)
        if (e.orderNum == orderNum) {
            engine::log("pending receipts: %s was refused for good, not sent again", orderNum.c_str());
            return;
        }
    Entry entry{orderNum, receipt, user, {}};
    bool known = false;
    for (const Entry& e : m_entries)
        if (e.orderNum == orderNum) {
            known = true;
            // The stored entry wins over the arguments, so a receipt reported again keeps its
            // first owner and its notOf list.
            entry = e;
        }
    if (!known) {
        // Stored ahead of the checks below, so a receipt that can't be sent now is still found by
        // a later resend().
        m_entries.push_back(entry);
        save();
    }
    if (m_inFlight.count(orderNum)) {
        engine::log("pending receipts: %s is being confirmed already", orderNum.c_str());
        return;
    }
    if (user == 0) {
        // Without a session the server would answer 403; the next login sends it.
        engine::log("pending receipts: %s waits for a login", orderNum.c_str());
        return;
    }
    if (!sendable(entry, user)) {
        engine::log("pending receipts: %s is kept for its own player", orderNum.c_str());
        return;
    }
    send(entry, std::move(reply));
}

void PendingReceipts::resend() {
    const int32_t user = KelManager::getInstance()->sessionUserId();
    // Iterates over a copy, since answered() erases from m_entries and would invalidate the loop
    // if a reply came during send().
    const std::vector<Entry> entries = m_entries;
    for (const Entry& e : entries) {
        if (!sendable(e, user)) continue;
        engine::log("pending receipts: confirming %s again", e.orderNum.c_str());
        send(e, [](int status, rapidjson::Document& doc) {
            if (status == 200) applyScore(doc);
        });
    }
}

// `user` is the one whose session sent the receipt, who may have logged out since. A status that
// is neither 200 nor final changes nothing, so the next resend() tries again.
void PendingReceipts::answered(const std::string& orderNum, int32_t user, int status) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&orderNum](const Entry& e) { return e.orderNum == orderNum; });
    if (it == m_entries.end()) return;
    if (status == 200) {
        m_entries.erase(it);
        save();
        return;
    }
    if (!refusedForGood(status)) return;
    // Only an ownerless entry gets this second chance; a 404 for a receipt with an owner is final.
    if (it->userId == 0 && status == 404) {
        // Not the order of this user; another player of this device may still own it.
        it->notOf.push_back(user);
        engine::log("pending receipts: %s is not an order of user %d (status 404), kept for another player",
                    orderNum.c_str(), user);
    } else {
        engine::log("pending receipts: %s refused for good (status %d), moved to the refused list",
                    orderNum.c_str(), status);
        // Copied before the erase, which invalidates `it`.
        m_refused.push_back(*it);
        m_entries.erase(it);
    }
    save();
}

void PendingReceipts::send(const Entry& entry, Reply reply) {
    // Marked before the post, so a confirm() or resend() made while the request runs skips this
    // order.
    m_inFlight.insert(entry.orderNum);
    const std::string orderNum = entry.orderNum;
    const int32_t user = KelManager::getInstance()->sessionUserId();
    KelDirector::Params params{{"orderNum", entry.orderNum}, {"receipt", entry.receipt}};
    KelDirector::getInstance()->httpPostGetJson(
        "/rest/GameService/pay_result", params,
        [orderNum, user, reply](int status, rapidjson::Document& doc) {
            // Looks the instance up again instead of capturing `this`, which reload() may have
            // deleted in the meantime.
            PendingReceipts* self = getInstance();
            // Cleared whatever the status is; otherwise a failed order would stay unsendable until
            // a restart.
            self->m_inFlight.erase(orderNum);
            self->answered(orderNum, user, status);
            if (reply) reply(status, doc);
        },
        nullptr);
}

void PendingReceipts::applyScore(rapidjson::Document& document) {
    KelManager::getInstance()->getUser()->score = int64_t(JsonUtil::getInt64(&document, "score"));
    // Posted after the score is set, so that observers read the new value.
    engine::NotificationCenter::getInstance()->postNotification("refreshData");
}

}  // namespace kel
