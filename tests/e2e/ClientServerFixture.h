#pragma once
// The real client (director, data manager, engine HTTP client and WebSocket) against the real dev server,
// running in this process on a free loopback port with its own SQLite file and a fixed seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Log.h"
#include "Server.h"
#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/io/FileUtils.h"
#include "engine/net/HttpClient.h"
#include "framework/KelDirector.h"
#include "framework/bridge/FunctionFactory.h"
#include "support/MainLoop.h"

namespace e2e {

// One writable directory per process: the engine's settings store binds its file on first use.
inline const std::string& processDir() {
    // Never destroyed, so that the clean-up at exit can still read it.
    static const std::string* dir = [] {
        char tmpl[] = "/tmp/kel-e2e-XXXXXX";
        auto* d = new std::string(mkdtemp(tmpl) ? std::string(tmpl) + "/" : std::string());
        if (d->empty()) return d;
        engine::FileUtils::getInstance()->setWritablePath(*d);
        std::atexit([] {
            std::string cmd = "rm -rf '" + processDir() + "'";
            if (std::system(cmd.c_str()) != 0)
                std::fprintf(stderr, "cannot remove %s\n", processDir().c_str());
        });
        return d;
    }();
    return *dir;
}

// A JSON reply as the client's caller sees it: the result code and a copy of the document.
struct Reply {
    int code = 0;
    rapidjson::Document doc;
};

class ClientServerFixture : public ::testing::Test {
  protected:
    // Quick tables: no pauses, bots answer at once, a hand never waits on the clock.
    static devserver::ServerConfig quickConfig() {
        devserver::ServerConfig c;
        c.host = "127.0.0.1";
        c.port = 0;
        c.seed = 7;
        c.seeded = true;
        c.bots = 0;
        c.turnSeconds = 30;
        c.botDelay = 0;
        c.handPause = 0.05;
        c.holePause = 0;
        c.dealPause = 0;
        c.resultPause = 0.05;
        c.sendTimeout = 4;
        c.recvTimeout = 12;
        c.smsCode = "135790";
        c.storeKey = "e2e-store-key";
        c.devPassword = "e2e-dev-pass";
        c.limits.enabled = false;  // codes are sent again within the minute
        return c;
    }

    void SetUp() override {
        const std::string& dir = processDir();
        ASSERT_FALSE(dir.empty()) << "no temporary directory";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_name = std::string(info->test_suite_name()) + "." + info->name();
        engine::Director::getInstance()->reset();
        engine::Director::getInstance()->setView(new engine::View(engine::Size(960, 640)));
        m_oldHook = engine::setLogHook([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_log.push_back(line);
        });
        // The director switches cookies on when it is created: before the jar is chosen here.
        kel::KelDirector::getInstance();
        // A fresh cookie jar per test: the jar is keyed by host, not port, so servers of earlier tests in
        // this process would otherwise lend their session cookies.
        engine::HttpClient::destroyInstance();
        m_jar = dir + m_name + ".cookies.txt";
        std::remove(m_jar.c_str());
        auto* http = engine::HttpClient::getInstance();
        http->enableCookies(m_jar.c_str());
        http->setTimeoutForConnect(5);
        http->setTimeoutForRead(5);
        kel::KelManager::purgeDataManager();
        fn::FunctionFactory::getInstance()->clear();
        fn::FunctionFactory::getInstance()->addFunction("platform", [](std::string what) {
            return what == "channel" ? std::string("e2e") : std::string();
        });
    }

    void TearDown() override {
        auto* director = kel::KelDirector::getInstance();
        director->cancelHttpRequest(this);
        director->setHttpStatusCallback(403, nullptr);
        engine::HttpClient::destroyInstance();
        if (m_server) m_server->stop();
        m_server.reset();
        fn::FunctionFactory::getInstance()->clear();
        engine::Director::getInstance()->reset();
        engine::setLogHook(m_oldHook);
        std::remove(m_db.c_str());
        std::remove(m_jar.c_str());
    }

    void startServer(devserver::ServerConfig config = quickConfig()) {
        m_db = processDir() + m_name + ".db";
        std::remove(m_db.c_str());
        config.dbPath = m_db;
        devserver::Log::setQuiet(true);
        m_config = config;
        m_server = std::make_unique<devserver::Server>(config);
        ASSERT_TRUE(m_server->start()) << m_server->error();
        m_server->runInBackground();
        kel::KelDirector::getInstance()->setHttpBaseUrl(base());
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_server->port()); }

    // One JSON request through the director, pumped until its callback ran.
    Reply request(bool post, const std::string& path, const kel::KelDirector::Params& params = {}) {
        auto reply = std::make_shared<Reply>();
        bool done = false;
        auto cb = [&done, reply](int code, rapidjson::Document& doc) {
            reply->code = code;
            reply->doc.CopyFrom(doc, reply->doc.GetAllocator());
            done = true;
        };
        auto* director = kel::KelDirector::getInstance();
        if (post)
            director->httpPostGetJson(path, params, cb, this);
        else
            director->httpGetJson(path, params, cb, this);
        EXPECT_TRUE(test::pumpUntil([&] { return done; })) << path << " got no reply";
        Reply out;
        out.code = reply->code;
        out.doc.CopyFrom(reply->doc, out.doc.GetAllocator());
        return out;
    }
    Reply get(const std::string& path, const kel::KelDirector::Params& params = {}) {
        return request(false, path, params);
    }
    Reply post(const std::string& path, const kel::KelDirector::Params& params = {}) {
        return request(true, path, params);
    }

    // A login request as the login screen sends it: its own fields plus the client parameters.
    Reply login(const std::string& path, kel::KelDirector::Params params) {
        for (auto& p : kel::loginClientParams())
            params.insert(p);
        return post(path, params);
    }

    // The game data (or its daily part), asked for and read as the main screen does; false when it did
    // not come.
    bool loadGameData(const std::string& path = "/rest/GameService/data") {
        auto loaded = std::make_shared<bool>(false);
        kel::KelManager::getInstance()->onGameData(path, this, [loaded] { *loaded = true; });
        return test::pumpUntil([loaded] { return *loaded; });
    }

    // A new guest, read into the data manager like the login screen does.
    kel::User* loginGuest() {
        Reply r = login("/rest/UserService/login_guest", {{"username", ""}, {"password", ""}});
        EXPECT_EQ(r.code, 200);
        if (r.code == 200) kel::KelManager::getInstance()->readUser(r.doc);
        return kel::KelManager::getInstance()->getUser();
    }

    bool logged(const std::string& line) {
        std::lock_guard<std::mutex> lock(m_logMutex);
        for (const auto& l : m_log)
            if (l == line) return true;
        return false;
    }

    std::unique_ptr<devserver::Server> m_server;
    devserver::ServerConfig m_config;
    std::string m_name, m_db, m_jar;

  private:
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
    engine::LogHook m_oldHook;
};

}  // namespace e2e
