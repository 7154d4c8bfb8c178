// Who receives a reply: requests and downloads tracked by id under their owner, cancelled with the owner;
// cache names, broken pictures and the cookie jar.

#include <fstream>
#include <memory>

#include "DirectorNetFixture.h"
#include "engine/scene/Sprite.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(KelDirectorNetTest, ANewOwnerAtACancelledOwnersAddressGetsOnlyItsOwnReplies) {
    peer.route("GET", "/old", test::Reply{200, "{\"who\":\"old\"}", 200});
    peer.route("GET", "/new", test::Reply{200, "{\"who\":\"new\"}"});
    // One storage, two lives: the first screen cancels and is freed, the next one is built at its address.
    alignas(8) unsigned char screen[8];
    std::vector<std::string> got;
    auto token = std::make_shared<int>(0);  // stands for what a callback holds (the screen's nodes)
    director->httpGetJson(
        "/old", [&got, token](int, rapidjson::Document& d) { got.push_back(kel::JsonUtil::docToString(d)); },
        screen);
    director->cancelHttpRequest(screen);
    EXPECT_EQ(token.use_count(), 1);  // the cancelled callback is released at once
    director->httpGetJson(
        "/new", [&got](int, rapidjson::Document& d) { got.push_back(kel::JsonUtil::docToString(d)); },
        screen);
    ASSERT_TRUE(test::pumpUntil([&] { return peer.requestCount() == 2 && !got.empty(); }));
    test::pumpFor(std::chrono::milliseconds(400));  // the old reply arrives meanwhile
    EXPECT_EQ(got, std::vector<std::string>{"{\"who\":\"new\"}"});
    char expected[64];
    snprintf(expected, sizeof expected, "invalid target  %p", static_cast<void*>(screen));
    EXPECT_EQ(loggedCount(expected), 1u);
}

TEST_F(KelDirectorNetTest, DeliveredRequestsLeaveThePendingList) {
    peer.route("GET", "/r", test::Reply{200, "{}"});
    int screen = 0, done = 0;
    for (int i = 0; i < 20; ++i)
        director->httpGetJson(
            "/r", [&](int, rapidjson::Document&) { ++done; }, i % 2 ? &screen : nullptr);
    EXPECT_EQ(director->getPendingRequestCount(), 20u);
    ASSERT_TRUE(test::pumpUntil([&] { return done == 20; }));
    EXPECT_EQ(director->getPendingRequestCount(), 0u);
    director->cancelHttpRequest(nullptr);  // untagged requests are never cancelled: a no-op
    director->cancelHttpRequest(&screen);
}

TEST_F(KelDirectorNetTest, CancellingAnOwnerDropsItsDownloads) {
    const std::string picture = makePng(8, 8);
    peer.route("GET", "/p/a.png", test::Reply{200, picture, 150});
    peer.route("GET", "/d.json", test::Reply{200, "payload", 150});
    int screen = 0, other = 0;
    bool fileCalled = false, dataCalled = false;
    std::string otherPath;
    director->downloadFile(
        "/p/a.png", [&](const std::string&) { fileCalled = true; }, &screen);
    director->downloadFile(
        "/p/a.png", [&](const std::string& p) { otherPath = p; }, &other);
    director->downloadData(
        "/d.json", [&](std::vector<unsigned char>&) { dataCalled = true; }, &screen);
    auto* sprite = engine::Sprite::create();
    engine::RefPtr<engine::Sprite> spriteRef(sprite);
    const unsigned before = sprite->getReferenceCount();
    director->downloadSprite("/p/a.png", sprite, engine::Size(40, 40), &screen);
    EXPECT_EQ(sprite->getReferenceCount(), before + 1);

    director->cancelHttpRequest(&screen);            // the screen leaves mid-download
    EXPECT_EQ(sprite->getReferenceCount(), before);  // let go at once
    ASSERT_TRUE(test::pumpUntil([&] { return !otherPath.empty() && peer.requestCount() == 4; }));
    test::pumpFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(fileCalled);
    EXPECT_FALSE(dataCalled);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 1.0f);
    EXPECT_FALSE(logged("downloadData success"));
    EXPECT_TRUE(loggedContaining("download task invalid "));
    // The other owner's copy arrived, and the file is cached for the next visit.
    EXPECT_EQ(readFile(otherPath), picture);
}

TEST_F(KelDirectorNetTest, ASuccessfulAnswerThatIsNoPictureIsNotCached) {
    peer.route("GET", "/p/face.png", test::Reply{200, "<html>maintenance</html>"});
    auto* sprite = engine::Sprite::create();
    sprite->setContentSize(engine::Size(30, 30));
    engine::RefPtr<engine::Sprite> ref(sprite);
    director->downloadSprite("/p/face.png", sprite, engine::Size(140, 140));
    ASSERT_TRUE(test::pumpUntil([&] { return loggedContaining("downloadSprite: can't show"); }));
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 1.0f);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 30);
    const std::string path = director->getDownloadCachePath("/p/face.png");
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(path));

    // Fetched again once the server is back, and shown.
    peer.route("GET", "/p/face.png", test::Reply{200, makePng(20, 10)});
    director->downloadSprite("/p/face.png", sprite, engine::Size(140, 140));
    ASSERT_TRUE(test::pumpUntil([&] { return sprite->getScaleX() != 1.0f; }));
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 7.0f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 14.0f);
    EXPECT_EQ(peer.requests("/p/face.png").size(), 2u);
}

TEST_F(KelDirectorNetTest, LongUrlsAreCachedUnderAHashedName) {
    const std::string picture = makePng(4, 4);
    // A signed portrait address: long enough that its Base64 is no file name.
    const std::string signature(260, 'a');
    peer.route("GET", "/portrait", test::Reply{200, picture});
    const std::string url = "/portrait?sig=" + signature;
    const std::string path = director->getDownloadCachePath(url);
    const std::string name = path.substr(m_dir.size());
    EXPECT_EQ(name.rfind("sha256-", 0), 0u) << name;
    EXPECT_EQ(name.size(), 7u + 64u);
    EXPECT_NE(director->getDownloadCachePath(url + "b"), path);
    std::string got;
    director->downloadFile(url, [&](const std::string& p) { got = p; });
    ASSERT_TRUE(test::pumpUntil([&] { return !got.empty() || loggedContaining("onTaskError"); }));
    EXPECT_EQ(got, path);
    EXPECT_EQ(readFile(path), picture);
    // Short addresses keep their Base64 names (caches of earlier runs stay valid).
    EXPECT_EQ(director->getDownloadCachePath("/a"), m_dir + "L2E=");
}

TEST_F(KelDirectorNetTest, ClearCookiesForgetsTheSessionInMemoryAndOnDisk) {
    peer.route("POST", "/rest/UserService/login",
               test::Reply{200, "{}", 0, {{"Set-Cookie", "JSESSIONID=abc123; Path=/; HttpOnly"}}});
    peer.route("GET", "/rest/UserService/check", test::Reply{200, "{}"});
    JsonResult login, during, after, restarted;
    director->httpPostGetJson("/rest/UserService/login", {{"name", "bob"}}, into(login), this);
    ASSERT_TRUE(test::pumpUntil([&] { return login.done; }));
    director->httpGetJson("/rest/UserService/check", into(during), this);
    ASSERT_TRUE(test::pumpUntil([&] { return during.done; }));
    const std::string jar = engine::HttpClient::getInstance()->getCookieFilename();
    EXPECT_NE(readFile(jar).find("abc123"), std::string::npos);

    director->clearCookies();  // logout, whatever the server answered
    director->httpGetJson("/rest/UserService/check", into(after), this);
    ASSERT_TRUE(test::pumpUntil([&] { return after.done; }));
    EXPECT_EQ(readFile(jar).find("abc123"), std::string::npos);
    engine::HttpClient::destroyInstance();  // the next start of the game
    director->httpGetJson("/rest/UserService/check", into(restarted), this);
    ASSERT_TRUE(test::pumpUntil([&] { return restarted.done; }));

    auto checks = peer.requests("/rest/UserService/check");
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[0].cookies.at("JSESSIONID"), "abc123");
    EXPECT_EQ(checks[1].cookies.count("JSESSIONID"), 0u);
    EXPECT_EQ(checks[2].cookies.count("JSESSIONID"), 0u);
    EXPECT_TRUE(logged("clear cookies"));
}
