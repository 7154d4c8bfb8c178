/*
 * Runs the director's HTTP, download and web socket calls against local peers and compares three
 * views of each exchange: what the callbacks received, what the peer saw and what was logged.
 * Replies arrive while the main loop is pumped, so a test starts its calls, pumps until a
 * condition holds and then checks the results. Where something must not happen, the test pumps a
 * little longer before it looks. Results are mostly collected in locals captured by reference, so
 * these must outlive the pumping.
 */
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "DirectorNetFixture.h"
#include "engine/base/Base64.h"
#include "engine/scene/Sprite.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "support/GamePeer.h"
#include "support/LobbyPeer.h"

// Checks how the request URL is formed from a relative path, an absolute address and a parameter
// list. The parameters are passed as zone, a, m and are expected on the wire as a, m, zone.
TEST_F(KelDirectorNetTest, GetUrlBuildingAndQueryInKeyOrder) {
    peer.route("GET", "/rest/GameService/zone_address", test::Reply{200, "{}"});
    peer.route("GET", "/abs", test::Reply{200, "{}"});
    ASSERT_TRUE(test::makeSelfSignedCertificate(m_dir));
    test::LobbyPeer secure(m_dir + "cert.pem", m_dir + "key.pem");
    secure.route("GET", "/x", test::Reply{200, "{}"});
    // The certificate is self-signed, so the client can verify it only if the same file is its
    // authority file. Without this the https request would fail in the TLS handshake.
    engine::HttpClient::getInstance()->setSslCaFile(m_dir + "cert.pem");
    JsonResult rel, abs, sec, query;
    // The address is fixed at the time of the call: the base URL moves to an unused port right
    // afterwards, while this request may still be under way, and it must reach the peer all the
    // same.
    director->httpGetJson("/rest/GameService/zone_address", into(rel), this);
    // An absolute "http://" URL is used as it is, whatever the base URL.
    director->setHttpBaseUrl("http://127.0.0.1:" + std::to_string(test::unusedPort()));
    director->httpGetJson(peer.url() + "/abs", into(abs), this);
    // So is a "https://" one (a secure portrait address, say).
    director->httpGetJson(secure.url() + "/x", into(sec), this);
    director->setHttpBaseUrl(peer.url());
    director->httpGetJson("/rest/GameService/zone_address", {{"zone", "b c"}, {"a", "x&y=z"}, {"m", ""}},
                          into(query), this);
    ASSERT_TRUE(test::pumpUntil([&] { return rel.done && abs.done && sec.done && query.done; }));
    engine::HttpClient::getInstance()->setSslCaFile("");
    EXPECT_EQ(rel.code, 200);
    EXPECT_EQ(abs.code, 200);
    EXPECT_EQ(sec.code, 200);
    EXPECT_EQ(secure.requests("/x").size(), 1u);
    auto zone = peer.requests("/rest/GameService/zone_address");
    ASSERT_EQ(zone.size(), 2u);
    if (zone[0].query.empty()) std::swap(zone[0], zone[1]);  // the two may arrive in either order
    // After the swap, index 0 holds the request with parameters and index 1 the bare one.
    EXPECT_EQ(zone[1].query, "");
    // Values are percent-encoded, so "x&y=z" becomes "x%26y%3Dz" and cannot be taken for two
    // parameters. A space becomes %20, not a plus sign, and the empty value of m still leaves "m="
    // in the query.
    EXPECT_EQ(zone[0].query, "a=x%26y%3Dz&m=&zone=b%20c");
    EXPECT_EQ(zone[0].queryParams.at("a"), "x&y=z");
    // The log shows the resolved address, base URL included, and for a GET the encoded query as
    // well.
    EXPECT_TRUE(logged("GET " + peer.url() + "/rest/GameService/zone_address"));
    EXPECT_TRUE(logged("GET " + peer.url() + "/abs"));
    EXPECT_TRUE(logged("GET " + secure.url() + "/x"));
    EXPECT_TRUE(logged("GET " + peer.url() + "/rest/GameService/zone_address?a=x%26y%3Dz&m=&zone=b%20c"));
}

// Form parameters go into the body, sorted by key and percent-encoded, while the log names only
// the method and the address. That keeps a password out of the log.
TEST_F(KelDirectorNetTest, PostAndPutSendOrderedFormBodiesThatAreNeverLogged) {
    peer.route("POST", "/rest/UserService/login", test::Reply{200, "{\"ok\":1}"});
    peer.route("PUT", "/rest/UserService/user", test::Reply{200, "[1]"});
    JsonResult post, put, bare;
    director->httpPostGetJson("/rest/UserService/login", {{"password", "p&ss=w0rd"}, {"name", "bob"}},
                              into(post), this);
    // Sent without a tag. The non-ASCII value has to come out of the peer's form decoding
    // unchanged.
    director->httpPutGetJson("/rest/UserService/user", {{"nick", "小明"}}, into(put), nullptr);
    // The overload without parameters posts an empty body, which is how the two logins are told
    // apart below.
    director->httpPostGetJson("/rest/UserService/login", into(bare), this);
    ASSERT_TRUE(test::pumpUntil([&] { return post.done && put.done && bare.done; }));
    EXPECT_EQ(post.code, 200);
    EXPECT_EQ(post.text, "{\"ok\":1}");
    EXPECT_EQ(put.code, 200);
    auto logins = peer.requests("/rest/UserService/login");
    ASSERT_EQ(logins.size(), 2u);
    if (logins[0].body.empty()) std::swap(logins[0], logins[1]);  // both are in flight at once
    // The password was passed first but name sorts before it. In the value, "&" turns into %26 and
    // "=" into %3D, so the form still splits into two fields.
    EXPECT_EQ(logins[0].body, "name=bob&password=p%26ss%3Dw0rd");
    EXPECT_EQ(logins[0].form.at("password"), "p&ss=w0rd");
    EXPECT_EQ(logins[0].query, "");
    EXPECT_EQ(logins[1].body, "");
    EXPECT_EQ(peer.requests("/rest/UserService/user").at(0).form.at("nick"), "小明");
    // With and without a body the logged line is the same, hence two equal lines.
    EXPECT_EQ(loggedCount("POST " + peer.url() + "/rest/UserService/login"), 2u);
    EXPECT_TRUE(logged("PUT " + peer.url() + "/rest/UserService/user"));
    // The search uses "w0rd" because encoding leaves those characters alone: it would find the
    // password in its raw form and in its encoded form.
    for (const auto& line : logLines())
        EXPECT_EQ(line.find("w0rd"), std::string::npos) << line;
}

// A tag is just an address that groups requests. Cancelling it drops the replies of its GET, POST
// and raw requests alike, and leaves other tags and untagged requests alone.
TEST_F(KelDirectorNetTest, CancelledTagsDropEveryReplyOthersArrive) {
    // The delay of 100 ms keeps the GET replies away until the cancel below has run.
    peer.route("GET", "/a", test::Reply{200, "{}", 100});
    int screenA = 0, screenB = 0;
    JsonResult a1, a2, b, untagged, plain;
    bool plainDone = false;
    director->httpGetJson("/a", into(a1), &screenA);
    director->httpPostGetJson("/a", into(a2), &screenA);
    director->httpGetJson("/a", into(b), &screenB);
    director->httpGetJson("/a", into(untagged), nullptr);
    director->httpGet(
        "/a", {}, [&](engine::HttpClient*, engine::HttpResponse*) { plainDone = true; }, &screenA);
    director->cancelHttpRequest(&screenA);  // the screen leaves before the replies
    // All five requests still reach the peer: cancelling stops the delivery of the reply, not the
    // request itself.
    ASSERT_TRUE(test::pumpUntil([&] { return b.done && untagged.done && peer.requestCount() == 5; }));
    // A dropped reply leaves no callback to wait for, so time is given for late ones to show up
    // before their absence is checked.
    test::pumpFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(a1.done);
    EXPECT_FALSE(a2.done);
    EXPECT_FALSE(plainDone);
    EXPECT_EQ(b.code, 200);
    EXPECT_EQ(untagged.code, 200);
    char expected[64];
    snprintf(expected, sizeof expected, "invalid target  %p", static_cast<void*>(&screenA));
    // One line for each dropped reply under this tag: two JSON requests and the raw one. The match
    // is on the whole line, so both spaces before the pointer count.
    EXPECT_EQ(loggedCount(expected), 3u);
    // A tag stays wanted after its reply: one tag covers many requests.
    JsonResult again;
    director->httpGetJson("/a", into(again), &screenB);
    ASSERT_TRUE(test::pumpUntil([&] { return again.done; }));
    director->cancelHttpRequest(&screenB);
}

// A callback registered for a status runs before the callback of the request that got it. Both
// append to the same list, so the list shows the order.
TEST_F(KelDirectorNetTest, StatusCallbackRunsBeforeTheCaller) {
    peer.route("POST", "/rest/GameService/rank", test::Reply{403, "forbidden"});
    std::vector<std::string> order;
    director->setHttpStatusCallback(403,
                                    [&](int status) { order.push_back("status " + std::to_string(status)); });
    director->httpPostGetJson(
        "/rest/GameService/rank",
        [&](int code, rapidjson::Document& doc) {
            order.push_back("caller " + std::to_string(code));
            // The reply had a body, but with a status other than 200 the caller is handed a null
            // document.
            EXPECT_TRUE(doc.IsNull());
        },
        this);
    // Waiting for two entries, not for the caller alone, lets the comparison below show either
    // order.
    ASSERT_TRUE(test::pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"status 403", "caller 403"}));
    EXPECT_TRUE(logged("http status 403"));
}

// Walks through what a caller gets for each kind of reply. Status 200 with an object or array
// gives 200; JSON of another kind gives 601 and still hands over the value; text that does not
// parse gives 600 with no document. Another status is passed on as it is, even 201, and its body
// is not handed over.
TEST_F(KelDirectorNetTest, ResultCodes) {
    // One row: the reply to serve, the method to use, and the code, document text and log line
    // expected from it.
    struct Case {
        const char* name;
        test::Reply reply;
        bool post;
        int code;
        // The document written back as text, so outer blanks vanish: " [1,{\"b\":2}] " is expected
        // as "[1,{\"b\":2}]".
        std::string text;
        std::string log;  // "" for none
    } cases[] = {
        {"object", {200, "{\"a\":[1,2]}"}, false, 200, "{\"a\":[1,2]}", ""},
        {"array", {200, " [1,{\"b\":2}] "}, false, 200, "[1,{\"b\":2}]", ""},
        {"bare number", {200, "42"}, false, 601, "42", "invalid json object"},
        {"bare string", {200, "\"x\""}, true, 601, "\"x\"", "invalid json object"},
        {"truncated", {200, "{\"a\":[1,"}, false, 600, "", "json parse error"},
        {"empty", {200, ""}, true, 600, "", "json parse error"},
        {"html", {200, "<html>"}, false, 600, "", "json parse error"},
        {"not found GET", {404, "{}"}, false, 404, "", ""},
        {"server error POST", {500, "{\"a\":1}"}, true, 500, "", "http status 500"},
        {"created", {201, "{}"}, true, 201, "", "http status 201"},
    };
    for (auto& c : cases) {
        // The path is the same in each round; routing it again replaces the reply of the row
        // before.
        peer.route(c.post ? "POST" : "GET", "/r", c.reply);
        JsonResult r;
        // The log grows over the whole test. Remembering its length limits the search to lines of
        // this row, or an earlier "json parse error" would satisfy a later one.
        size_t before = logLines().size();
        if (c.post)
            director->httpPostGetJson("/r", into(r), this);
        else
            director->httpGetJson("/r", into(r), this);
        ASSERT_TRUE(test::pumpUntil([&] { return r.done; })) << c.name;
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.text, c.text) << c.name;
        auto lines = logLines();
        bool found = false, statusLogged = false;
        for (size_t i = before; i < lines.size(); ++i) {
            // Finding the text at position 0 is a prefix test, so the logged line may go on with
            // details.
            if (!c.log.empty() && lines[i].rfind(c.log, 0) == 0) found = true;
            if (lines[i].rfind("http status", 0) == 0) statusLogged = true;
        }
        if (!c.log.empty()) {
            EXPECT_TRUE(found) << c.name;
        }
        if (!c.post) {
            EXPECT_FALSE(statusLogged) << c.name;  // only POST and PUT log the status
        }
    }
}

// When no HTTP status arrives, the caller is still called, with a code of the client's own: one
// for a refused connection, another for a reply that takes too long.
TEST_F(KelDirectorNetTest, TransportFailuresReachTheCallerAsNon200) {
    peer.route("GET", "/stall", test::Reply{200, "{}", 4000});
    // The peer holds the reply for 4 seconds and the client reads for at most 1, so the request to
    // /stall must time out.
    engine::HttpClient::getInstance()->setTimeoutForRead(1);
    JsonResult refused, late;
    director->setHttpBaseUrl("http://127.0.0.1:" + std::to_string(test::unusedPort()));
    // Started while the base URL names a port nobody listens on; the URL is put back before the
    // next call.
    director->httpPostGetJson("/rest/UserService/login", {{"a", "b"}}, into(refused), this);
    director->setHttpBaseUrl(peer.url());
    director->httpGetJson("/stall", into(late), this);
    ASSERT_TRUE(test::pumpUntil([&] { return refused.done && late.done; }));
    EXPECT_EQ(refused.code, engine::HttpResponse::kStatusTransportError);
    EXPECT_EQ(late.code, engine::HttpResponse::kStatusTimeout);
    // This line belongs to the refused POST, since a GET logs no status.
    EXPECT_TRUE(logged("http status -1"));
}

// The login cookie has no expiry date and would normally end with the session. Here it must
// outlive the client object, because the login has to hold over a restart.
TEST_F(KelDirectorNetTest, LoginCookiesSurviveARestartOfTheClient) {
    peer.route("POST", "/rest/UserService/login",
               test::Reply{200, "{}", 0, {{"Set-Cookie", "JSESSIONID=abc123; Path=/; HttpOnly"}}});
    peer.route("GET", "/rest/UserService/check", test::Reply{200, "{}"});
    JsonResult login, check;
    director->httpPostGetJson("/rest/UserService/login", {{"name", "bob"}}, into(login), this);
    ASSERT_TRUE(test::pumpUntil([&] { return login.done; }));
    engine::HttpClient::destroyInstance();  // as after a binding, or the next start of the game
    director->httpGetJson("/rest/UserService/check", into(check), this);
    ASSERT_TRUE(test::pumpUntil([&] { return check.done; }));
    // The client that received the cookie is gone by now, so the value can only have come back
    // from what was stored.
    EXPECT_EQ(peer.requests("/rest/UserService/check").at(0).cookies.at("JSESSIONID"), "abc123");
}

// Follows one file from its first download to a cache hit in this process and another in a second
// process. The cache name depends on the URL as it was passed in, so all three calls lead to the
// same path.
TEST_F(KelDirectorNetTest, DownloadFileIsCachedUnderOneNameInsideTheWritableDirectory) {
    const std::string picture = makePng(4, 4);
    // A query in a portrait URL: its Base64 name has a "/".
    peer.route("GET", "/a", test::Reply{200, picture});
    const std::string url = "/a?id=7";
    const std::string path = director->getDownloadCachePath(url);
    std::string name = engine::base64Encode(url);
    // The Base64 of "/a?id=7" is "L2E/aWQ9Nw==". Its slash would name a subdirectory, so the file
    // is expected as "L2E_aWQ9Nw==" directly in the writable directory.
    ASSERT_NE(name.find('/'), std::string::npos);  // the case that matters
    std::replace(name.begin(), name.end(), '/', '_');
    EXPECT_EQ(path, m_dir + name);

    std::string got;
    director->downloadFile(url, [&](const std::string& p) { got = p; });
    // Checked before any pumping, so these lines must be logged within the call itself. The whole
    // line is compared, including the blank after the path.
    EXPECT_TRUE(logged("downloadfile  save to  " + path + " "));
    EXPECT_TRUE(loggedContaining("create task "));
    ASSERT_TRUE(test::pumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, path);
    EXPECT_TRUE(loggedContaining("download file success "));
    std::ifstream in(path, std::ios::binary);
    // Read in binary mode and compared byte for byte with the picture served.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), picture);

    // Cached: the callback runs before downloadFile returns, and nothing is requested.
    std::string again;
    director->downloadFile(url, [&](const std::string& p) { again = p; });
    // No pumping comes before this check: a callback delivered later through the main loop would
    // fail it.
    EXPECT_EQ(again, path);
    EXPECT_EQ(peer.requests().size(), 1u);

    // A second process (the next start of the game) finds the file too.
    std::string cmd = "KEL_NET_CHILD_DIR='" + m_dir + "' KEL_NET_CHILD_URL='" + url + "' /proc/" +
                      std::to_string(getpid()) +
                      "/exe --gtest_filter=KelDirectorNetChild.FindsTheCachedFile >/dev/null 2>&1";
    // The command starts this same test program again, with a filter for the single test below.
    // The path uses the pid of this process because "/proc/self" would mean whichever process
    // opens it, here the shell. The call waits for the child, so the directory still exists while
    // the child reads it; exit code 0 means its checks passed.
    EXPECT_EQ(system(cmd.c_str()), 0);
    EXPECT_EQ(peer.requests().size(), 1u);
}

// Run by the test above in a separate process.
TEST(KelDirectorNetChild, FindsTheCachedFile) {
    // There is no fixture here, because its SetUp would switch to a new empty directory. The file
    // lies in the parent's directory, which comes in through the environment.
    const char* dir = getenv("KEL_NET_CHILD_DIR");
    const char* url = getenv("KEL_NET_CHILD_URL");
    if (!dir || !url)
        GTEST_SKIP() << "only run by DownloadFileIsCachedUnderOneNameInsideTheWritableDirectory";
    engine::FileUtils::getInstance()->setWritablePath(dir);
    // With nobody listening at the base URL, only the cached file can produce a callback.
    KelDirector::getInstance()->setHttpBaseUrl("http://127.0.0.1:" + std::to_string(test::unusedPort()));
    std::string got;
    KelDirector::getInstance()->downloadFile(url, [&](const std::string& p) { got = p; });
    // Compared without pumping, so the path must have been delivered inside the call.
    EXPECT_EQ(got, KelDirector::getInstance()->getDownloadCachePath(url));
}

// A failed download must leave no file behind. A leftover would count as cached, and the next call
// would hand out the error text as the picture.
TEST_F(KelDirectorNetTest, FailedDownloadLeavesNothingAndIsRetriedLater) {
    peer.route("GET", "/img/missing.png", test::Reply{404, "no"});
    bool called = false;
    director->downloadFile("/img/missing.png", [&](const std::string&) { called = true; });
    // The callback is not expected on failure, so the log line is the only sign that the task has
    // ended.
    ASSERT_TRUE(test::pumpUntil([&] { return loggedContaining("downloadData onTaskError"); }));
    test::pumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(called);
    EXPECT_TRUE(logged("downloadData onTaskError 2 HTTP status 404"));
    EXPECT_FALSE(
        engine::FileUtils::getInstance()->isFileExist(director->getDownloadCachePath("/img/missing.png")));

    peer.route("GET", "/img/missing.png", test::Reply{200, "now"});
    std::string got;
    director->downloadFile("/img/missing.png", [&](const std::string& p) { got = p; });
    ASSERT_TRUE(test::pumpUntil([&] { return !got.empty(); }));
    // Two requests prove that the second call went to the server instead of remembering the
    // failure.
    EXPECT_EQ(peer.requests("/img/missing.png").size(), 2u);
}

// Three sprites cover the cases: one keeps its present size, one gets a given size and is let go
// early, one has its download fail. The reference counts show that the download holds its sprite
// until it ends and no longer.
TEST_F(KelDirectorNetTest, DownloadSpriteKeepsTheSizeAndHoldsTheSprite) {
    peer.route("GET", "/p/20x10.png", test::Reply{200, makePng(20, 10), 50});
    peer.route("GET", "/p/missing.png", test::Reply{404, ""});

    // Present size kept: the sprite was 100 x 50.5 points (truncated to 100 x 50).
    auto* keep = engine::Sprite::create();
    keep->setContentSize(engine::Size(100, 50.5f));
    // Keeps the sprite alive once the pool drops the creation reference, so it can be examined
    // after the pumping.
    engine::RefPtr<engine::Sprite> keepRef(keep);
    director->downloadSprite("/p/20x10.png", keep);

    // Given size; the caller lets the sprite go before the picture arrives.
    auto* sized = engine::Sprite::create();
    sized->retain();
    // Taken after the test's own retain, so the increase measured below comes from the download
    // alone.
    const unsigned before = sized->getReferenceCount();
    director->downloadSprite("/p/20x10.png", sized, engine::Size(140, 140));
    EXPECT_EQ(sized->getReferenceCount(), before + 1);  // held by the download
    sized->release();  // ... and the pool drops the creation reference in the next frame

    // A failed download lets its sprite go and leaves the picture as it was.
    auto* failed = engine::Sprite::create();
    failed->setContentSize(engine::Size(30, 30));
    engine::RefPtr<engine::Sprite> failedRef(failed);
    director->downloadSprite("/p/missing.png", failed);

    // The picture and the failure may arrive in either order, so the wait covers both.
    ASSERT_TRUE(
        test::pumpUntil([&] { return keep->getScaleX() != 1.0f && loggedContaining("onTaskError"); }));
    // The content size becomes that of the picture, 20 x 10, and the scale restores the old
    // extent: 100 / 20 = 5 across and 50 / 10 = 5 down. With the half point kept, the second would
    // be 5.05.
    EXPECT_FLOAT_EQ(keep->getContentSize().width, 20);
    EXPECT_FLOAT_EQ(keep->getScaleX(), 100.0f / 20);
    EXPECT_FLOAT_EQ(keep->getScaleY(), 50.0f / 10);
    // Only keepRef is left: the pool and the download have both given up their references.
    EXPECT_EQ(keep->getReferenceCount(), 1u);
    EXPECT_EQ(failed->getReferenceCount(), 1u);
    EXPECT_FLOAT_EQ(failed->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(failed->getContentSize().width, 30);

    // The cached picture is shown at once for a new sprite at the given size.
    auto* cached = engine::Sprite::create();
    director->downloadSprite("/p/20x10.png", cached, engine::Size(140, 140));
    // The file is on disk by now, so the scale is set without pumping: 140 / 20 = 7 and 140 / 10 =
    // 14. The two axes are stretched separately to fill the given size.
    EXPECT_FLOAT_EQ(cached->getScaleX(), 7.0f);
    EXPECT_FLOAT_EQ(cached->getScaleY(), 14.0f);
}

TEST_F(KelDirectorNetTest, DownloadDataDeliversTheBytes) {
    peer.route("GET", "/d.json", test::Reply{200, "payload"});
    std::string got;
    // The bytes are copied out inside the callback, so the check does not depend on how long the
    // vector lives.
    director->downloadData("/d.json", [&](std::vector<unsigned char>& d) { got.assign(d.begin(), d.end()); });
    EXPECT_TRUE(logged("downloadData " + peer.url() + "/d.json "));
    ASSERT_TRUE(test::pumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, "payload");
    EXPECT_TRUE(logged("downloadData success"));

    bool called = false;
    director->downloadData("http://127.0.0.1:" + std::to_string(test::unusedPort()) + "/x",
                           [&](std::vector<unsigned char>&) { called = true; });
    // This compares the whole line: a failed data download logs just these words, while a failed
    // file download adds the cause, as in the 404 test above.
    ASSERT_TRUE(test::pumpUntil([&] { return logged("downloadData onTaskError"); }));
    EXPECT_FALSE(called);
}

namespace {

// Collects the states and messages of one socket. The callbacks capture this record by address, so
// it must be declared before the socket and thereby destroyed after it.
struct SocketRecord {
    std::vector<int> states;
    std::vector<std::string> messages;
    kel::WebSocketCallback::StateCallback state() {
        return [this](int s, engine::WebSocket*) { states.push_back(s); };
    }
    kel::WebSocketCallback::MessageCallback message() {
        return [this](rapidjson::Document& d) { messages.push_back(kel::JsonUtil::docToString(d)); };
    }
};

}  // namespace

// Takes a socket through opening, good and bad messages, and closing. The states seen here are 1
// for open, 5 along with a delivered message, 4 for bad input and 2 for closed.
TEST_F(KelDirectorNetTest, WebSocketStatesAndMessages) {
    test::GamePeer game;
    SocketRecord rec;
    std::unique_ptr<engine::WebSocket> ws(
        director->initWebsocket(game.url("/game;jsessionid=XYZ.node1"), rec.state(), rec.message()));
    ASSERT_TRUE(ws);
    ws->send("{\"1\":\"ping\"}");  // not open yet: ignored
    ASSERT_TRUE(test::pumpUntil([&] { return rec.states == std::vector<int>{1}; }));
    EXPECT_EQ(game.targets().at(0), "/game;jsessionid=XYZ.node1");

    ws->send("{\"1\":\"recv\"}");
    game.send("{\"1\":\"beted\",\"2\":3}");
    game.send("[]");
    game.send("{\"1\":");
    game.send("17");
    game.send("{}");
    // Five frames go out, but only the two objects become messages. The three between them, an
    // array, a cut-off text and a number, add a single state 4 altogether. An array is accepted as
    // an HTTP reply but not here.
    ASSERT_TRUE(test::pumpUntil([&] { return rec.messages.size() == 2 && rec.states.size() == 4; }));
    EXPECT_EQ(rec.messages, (std::vector<std::string>{"{\"1\":\"beted\",\"2\":3}", "{}"}));
    EXPECT_EQ(rec.states, (std::vector<int>{1, 5, 4, 5}));
    EXPECT_TRUE(logged("{\"1\":\"beted\",\"2\":3}"));
    EXPECT_TRUE(loggedContaining("json parse error "));
    EXPECT_TRUE(logged("invalid json object"));
    ASSERT_TRUE(game.waitForFrames(1));
    // The early "ping" is missing: a message sent before the socket opens is dropped, not queued.
    EXPECT_EQ(game.frames(), std::vector<std::string>{"{\"1\":\"recv\"}"});

    ws->close();
    ws->close();
    EXPECT_EQ(rec.states.size(), 4u);  // never inside close()
    ASSERT_TRUE(test::pumpUntil([&] { return rec.states.back() == 2; }));
    // Leaves time for a second close state, which two calls of close() must not cause.
    test::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(std::count(rec.states.begin(), rec.states.end(), 2), 1);
}

// A failure is reported as state 3 followed by 2, while an orderly close by the server gives 2
// alone.
TEST_F(KelDirectorNetTest, WebSocketFailuresGiveErrorThenClose) {
    struct Case {
        const char* name;
        std::function<void(test::GamePeer&)> afterOpen;  // null: the connection itself fails
        std::string url;
    };
    test::GamePeer game;
    // The oversized text is valid JSON, an array full of blanks of 1,048,588 bytes. It is
    // therefore rejected for its length, which is over 1,048,576, and not for its content.
    Case cases[] = {
        {"refused", nullptr, "ws://127.0.0.1:" + std::to_string(test::unusedPort()) + "/"},
        {"garbage", [](test::GamePeer& p) { p.sendGarbage(); }, game.url()},
        {"over 1 MiB", [](test::GamePeer& p) { p.send("[" + std::string(1024 * 1024 + 10, ' ') + "]"); },
         game.url()},
        {"server closes", [](test::GamePeer& p) { p.close(); }, game.url()},
    };
    for (auto& c : cases) {
        SocketRecord rec;
        // One peer serves all rows, so its connection count is compared with the value before this
        // row.
        size_t connected = game.connections();
        std::unique_ptr<engine::WebSocket> ws(director->initWebsocket(c.url, rec.state(), rec.message()));
        if (c.afterOpen) {
            ASSERT_TRUE(test::pumpUntil([&] { return rec.states == std::vector<int>{1}; })) << c.name;
            // The client may see the socket open before the peer has counted the connection, and
            // afterOpen needs the peer's side to be there.
            ASSERT_TRUE(game.waitForConnections(connected + 1));
            c.afterOpen(game);
        }
        ASSERT_TRUE(test::pumpUntil([&] { return !rec.states.empty() && rec.states.back() == 2; })) << c.name;
        // Built from the row: "refused" gives 3, 2; "garbage" and "over 1 MiB" give 1, 3, 2;
        // "server closes" gives 1, 2.
        std::vector<int> expected;
        if (c.afterOpen) expected.push_back(1);
        if (std::string(c.name) != "server closes") expected.push_back(3);
        expected.push_back(2);
        EXPECT_EQ(rec.states, expected) << c.name;
        EXPECT_TRUE(rec.messages.empty()) << c.name;
    }
}

// An address without a ws scheme fails at once. The caller still gets a socket object to own and
// delete, but no state is reported, not even after close().
TEST_F(KelDirectorNetTest, WebSocketInitFailureIsReturnedAndSilent) {
    SocketRecord rec;
    std::unique_ptr<engine::WebSocket> ws(
        director->initWebsocket("game.example:8080/x", rec.state(), rec.message()));
    ASSERT_TRUE(ws);
    EXPECT_TRUE(logged("init websocket error"));
    ws->close();
    test::pumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(rec.states.empty());
}
