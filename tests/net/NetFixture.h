/*
 * Gives each network test its own start: the engine's shared objects are reset, and files and
 * cookies go to a temporary directory that is removed afterwards. Log lines are collected in a
 * list, which the helpers search by whole line or by part.
 */
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/io/FileUtils.h"
#include "engine/net/HttpClient.h"
#include "support/MainLoop.h"

// A director with a view, a fresh writable directory and the log captured.
class NetFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Director::getInstance()->reset();
        engine::Director::getInstance()->setView(new engine::View(engine::Size(960, 640)));
        char tmpl[] = "/tmp/kel-net-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // The trailing slash is needed because paths are made by appending a file name directly.
        m_dir = std::string(tmpl) + "/";
        engine::FileUtils::getInstance()->setWritablePath(m_dir);
        // The hook writes into this fixture, under a lock so that other threads may log too. The
        // previous hook is kept for TearDown.
        m_oldHook = engine::setLogHook([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_log.push_back(line);
        });
        auto* http = engine::HttpClient::getInstance();
        http->enableCookies((m_dir + "cookies.txt").c_str());
        http->setTimeoutForConnect(5);
        http->setTimeoutForRead(5);
    }

    void TearDown() override {
        // The client goes first, while its cookie directory and the log hook still exist.
        engine::HttpClient::destroyInstance();
        engine::Director::getInstance()->reset();
        engine::setLogHook(m_oldHook);
        std::string cmd = "rm -rf '" + m_dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << m_dir;
    }

    // Returns a copy, so searching needs no lock and new lines cannot disturb the loop.
    std::vector<std::string> logLines() {
        std::lock_guard<std::mutex> lock(m_logMutex);
        return m_log;
    }
    bool logged(const std::string& line) {
        for (const auto& l : logLines())
            if (l == line) return true;
        return false;
    }
    size_t loggedCount(const std::string& line) {
        size_t n = 0;
        for (const auto& l : logLines())
            if (l == line) ++n;
        return n;
    }
    bool loggedContaining(const std::string& part) {
        for (const auto& l : logLines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    std::string m_dir;

  private:
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
    engine::LogHook m_oldHook;
};
