/*
 * Exercises the HTTP client end to end against an in-process peer that serves canned replies and
 * records what it received. A test registers routes, queues requests through the client singleton,
 * then pumps until the callbacks have run, and only then compares the results and the peer's
 * records. Callbacks arrive during pumping, so a check placed before the pump would read default
 * values. Settings such as time-outs, the CA file and the cookie jar belong to the singleton, so
 * they apply to later requests too and can outlast one client instance.
 */
#include <sys/stat.h>

#include <thread>

#include "NetFixture.h"
#include "engine/base/RefPtr.h"
#include "engine/net/HttpClient.h"
#include "support/LobbyPeer.h"

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;

namespace {

// Snapshot of one response, copied out during the callback so that a test can inspect it after the
// response is gone. The defaults describe a request not yet answered; `done` is what tests wait
// for, because a code of 0 or an empty body says nothing about delivery.
struct Answer {
    bool done = false;
    bool onMainThread = false;
    HttpClient* client = nullptr;
    long code = 0;
    bool succeed = false;
    std::string body;
    std::string error;
    std::string header;
    void* userData = nullptr;
};

// Sends one request; the answer is filled in on delivery.
void send(HttpRequest::Type type, const std::string& url, const std::string& body, Answer& answer,
          const std::string& header = "") {
    // The local reference ends with this function, before the answer arrives, so delivery depends
    // on the client holding the request for as long as it needs it.
    auto request = engine::adopt(new HttpRequest());
    request->setRequestType(type);
    request->setUrl(url);
    request->setRequestData(body.data(), body.size());
    // The answer's own address serves as the user data, which lets a test prove that the pointer
    // comes back unchanged with the right response.
    request->setUserData(&answer);
    std::thread::id mainThread = std::this_thread::get_id();
    // `answer` is captured by reference and must outlive the delivery, hence the pump in each test
    // before its answers go out of scope. `header` is captured by value because the caller's
    // string may be a temporary that dies when this function returns.
    request->setResponseCallback([&answer, header, mainThread](HttpClient* client, HttpResponse* response) {
        answer.done = true;
        answer.onMainThread = std::this_thread::get_id() == mainThread;
        answer.client = client;
        answer.code = response->getResponseCode();
        answer.succeed = response->isSucceed();
        answer.body = response->getResponseDataString();
        answer.error = response->getErrorBuffer();
        answer.userData = response->getHttpRequest()->getUserData();
        if (!header.empty()) answer.header = response->getHeader(header);
    });
    HttpClient::getInstance()->send(request.get());
}

}  // namespace

using HttpClientTest = NetFixture;

TEST_F(HttpClientTest, MethodsBodiesAndAnswersOnTheMainThread) {
    test::LobbyPeer peer;
    peer.route("GET", "/a", test::Reply{201, "got", 0, {{"X-Extra", "yes"}}});
    peer.route("POST", "/b", test::Reply{200, "posted"});
    peer.route("PUT", "/c", test::Reply{500, "broken"});
    Answer get, post, put;
    // The route is registered as "/a" while the URL carries "?x=1": the peer matches on the path
    // alone and records the query separately.
    send(HttpRequest::Type::GET, peer.url() + "/a?x=1", "", get, "X-Extra");
    send(HttpRequest::Type::POST, peer.url() + "/b", "k=v&w=%26", post);
    send(HttpRequest::Type::PUT, peer.url() + "/c", "z=1", put);
    EXPECT_FALSE(get.done);  // never inside send()
    ASSERT_TRUE(test::pumpUntil([&] { return get.done && post.done && put.done; }));

    EXPECT_TRUE(get.onMainThread && post.onMainThread && put.onMainThread);
    EXPECT_EQ(get.code, 201);
    EXPECT_TRUE(get.succeed);
    EXPECT_EQ(get.body, "got");
    EXPECT_EQ(get.header, "yes");
    EXPECT_EQ(get.userData, &get);
    EXPECT_EQ(get.client, HttpClient::getInstance());
    EXPECT_EQ(post.code, 200);
    EXPECT_EQ(post.body, "posted");
    EXPECT_EQ(put.code, 500);
    EXPECT_TRUE(put.succeed);  // an HTTP answer arrived

    auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 3u);
    // The three requests run concurrently, so their arrival order is not fixed. Keying by method
    // makes the checks independent of it, which works because each method is used once.
    std::map<std::string, test::RecordedRequest> byMethod;
    for (auto& r : reqs)
        byMethod[r.method] = r;
    EXPECT_EQ(byMethod["GET"].query, "x=1");
    EXPECT_EQ(byMethod["POST"].body, "k=v&w=%26");
    // The raw body keeps "%26" as sent, while the parsed form yields "&". Had the client decoded
    // or re-encoded the body, the raw comparison above would differ.
    EXPECT_EQ(byMethod["POST"].form.at("w"), "&");
    EXPECT_NE(byMethod["POST"].contentType.find("application/x-www-form-urlencoded"), std::string::npos);
    EXPECT_EQ(byMethod["PUT"].body, "z=1");
    EXPECT_NE(byMethod["PUT"].contentType.find("application/x-www-form-urlencoded"), std::string::npos);
}

TEST_F(HttpClientTest, ManyRequestsAreInFlightAtOnce) {
    test::LobbyPeer peer;
    // Each answer waits until all three requests reached the server: a client that sent them one after
    // another would only ever get 504s.
    peer.route("GET", "/slow", test::LobbyPeer::Handler([&peer](const test::RecordedRequest&) {
                   // The wait is bounded, so a client that sends serially gets a 504 after three
                   // seconds and the test fails on the code instead of hanging.
                   bool all = peer.waitForRequests(3, std::chrono::seconds(3));
                   return test::Reply{all ? 200 : 504, "ok"};
               }));
    Answer a[3];
    for (auto& x : a)
        send(HttpRequest::Type::GET, peer.url() + "/slow", "", x);
    ASSERT_TRUE(test::pumpUntil([&] { return a[0].done && a[1].done && a[2].done; }));
    for (auto& x : a)
        EXPECT_EQ(x.code, 200);
}

TEST_F(HttpClientTest, TransportFailuresGiveTheClientsOwnCodes) {
    Answer refused, unknownHost, badUrl;
    // Three different stages fail here: connecting to a port nobody listens on, resolving a name
    // under the reserved "invalid" domain, and handling an unsupported scheme. All must end in the
    // same transport code, with a non-empty error text to tell them apart.
    send(HttpRequest::Type::GET, "http://127.0.0.1:" + std::to_string(test::unusedPort()) + "/x", "",
         refused);
    send(HttpRequest::Type::POST, "http://host.invalid/x", "a=1", unknownHost);
    send(HttpRequest::Type::GET, "notascheme://x", "", badUrl);
    ASSERT_TRUE(test::pumpUntil([&] { return refused.done && unknownHost.done && badUrl.done; },
                                std::chrono::seconds(10)));
    for (Answer* a : {&refused, &unknownHost, &badUrl}) {
        EXPECT_EQ(a->code, HttpResponse::kStatusTransportError);
        EXPECT_FALSE(a->succeed);
        EXPECT_FALSE(a->error.empty());
    }
}

TEST_F(HttpClientTest, ReadTimeOut) {
    test::LobbyPeer peer;
    // The reply is held back for 4000 ms and the pump below gives up after 4 seconds, so the test
    // passes only if the read limit ends the request first.
    peer.route("GET", "/stall", test::Reply{200, "late", 4000});
    HttpClient::getInstance()->setTimeoutForRead(1);
    Answer a;
    send(HttpRequest::Type::GET, peer.url() + "/stall", "", a);
    ASSERT_TRUE(test::pumpUntil([&] { return a.done; }, std::chrono::seconds(4)));
    EXPECT_EQ(a.code, HttpResponse::kStatusTimeout);
    EXPECT_FALSE(a.succeed);
    EXPECT_EQ(a.body, "");
}

TEST_F(HttpClientTest, CookiesAreSharedSavedPrivatelyAndSurviveANewClient) {
    test::LobbyPeer peer;
    peer.route("POST", "/login",
               test::Reply{200,
                           "{}",
                           0,
                           {{"Set-Cookie", "JSESSIONID=s3cr3t; Path=/"},
                            {"Set-Cookie", "lang=zh; Path=/; Max-Age=3600"}}});
    peer.route("GET", "/check", test::Reply{200, "{}"});
    Answer login;
    send(HttpRequest::Type::POST, peer.url() + "/login", "", login);
    ASSERT_TRUE(test::pumpUntil([&] { return login.done; }));

    Answer check;
    send(HttpRequest::Type::GET, peer.url() + "/check", "", check);
    ASSERT_TRUE(test::pumpUntil([&] { return check.done; }));
    // The login request and this one are separate, so the cookie can only have come from the state
    // the client keeps between them.
    EXPECT_EQ(peer.requests("/check").at(0).cookies.at("JSESSIONID"), "s3cr3t");

    const std::string jar = m_dir + "cookies.txt";
    struct stat st {};
    ASSERT_EQ(stat(jar.c_str(), &st), 0);
    // The mask strips the file type bits; what remains must be read and write for the owner only,
    // since the jar holds a session id.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A new client (as after a restart) loads the jar and keeps the time-outs.
    HttpClient::getInstance()->setTimeoutForConnect(7);
    HttpClient::destroyInstance();
    EXPECT_TRUE(HttpClient::getInstance()->isCookiesEnabled());
    EXPECT_EQ(HttpClient::getInstance()->getTimeoutForConnect(), 7);
    EXPECT_EQ(HttpClient::getInstance()->getCookieFilename(), jar);
    Answer again;
    send(HttpRequest::Type::GET, peer.url() + "/check", "", again);
    ASSERT_TRUE(test::pumpUntil([&] { return again.done; }));
    auto second = peer.requests("/check").at(1);
    // JSESSIONID was set without Max-Age or Expires, which makes it a session cookie that browsers
    // usually drop on exit. Here it must survive the new client just as "lang" does, which has an
    // hour to live.
    EXPECT_EQ(second.cookies.at("JSESSIONID"), "s3cr3t");
    EXPECT_EQ(second.cookies.at("lang"), "zh");
}

TEST_F(HttpClientTest, DestroyInsideACallbackAnswersTheOthersWithNoClient) {
    test::LobbyPeer peer;
    peer.route("GET", "/fast", test::Reply{200, "fast"});
    peer.route("GET", "/slow", test::Reply{200, "slow", 3000});
    Answer slow;
    send(HttpRequest::Type::GET, peer.url() + "/slow", "", slow);
    // The slow request must have reached the peer before the fast one is sent; otherwise it might
    // not be in flight when the callback destroys the client.
    ASSERT_TRUE(peer.waitForRequests(1));
    bool fastDone = false;
    auto request = engine::adopt(new HttpRequest());
    request->setUrl(peer.url() + "/fast");
    request->setResponseCallback([&](HttpClient* client, HttpResponse* response) {
        fastDone = true;
        EXPECT_EQ(response->getResponseCode(), 200);
        EXPECT_EQ(client, HttpClient::getInstance());
        // From here on `client` must not be used: the instance it points to is gone, although its
        // callback is still running.
        HttpClient::destroyInstance();
        EXPECT_EQ(response->getResponseDataString(), "fast");  // the response stays valid
    });
    HttpClient::getInstance()->send(request.get());
    // Destroying the client does not drop the slow request silently. Its callback still runs, with
    // a null client and the transport code, well before the peer's 3000 ms delay would matter.
    ASSERT_TRUE(test::pumpUntil([&] { return fastDone && slow.done; }));
    EXPECT_EQ(slow.code, HttpResponse::kStatusTransportError);
    EXPECT_EQ(slow.client, nullptr);
    // A new instance works.
    Answer after;
    send(HttpRequest::Type::GET, peer.url() + "/fast", "", after);
    ASSERT_TRUE(test::pumpUntil([&] { return after.done; }));
    EXPECT_EQ(after.code, 200);
}

TEST_F(HttpClientTest, HttpsVerifiesTheCertificate) {
    ASSERT_TRUE(test::makeSelfSignedCertificate(m_dir));
    test::LobbyPeer peer(m_dir + "cert.pem", m_dir + "key.pem");
    peer.route("GET", "/secure", test::Reply{200, "tls"});
    Answer untrusted;
    send(HttpRequest::Type::GET, peer.url() + "/secure", "", untrusted);
    ASSERT_TRUE(test::pumpUntil([&] { return untrusted.done; }));
    EXPECT_EQ(untrusted.code, HttpResponse::kStatusTransportError) << untrusted.error;
    // Verification fails during the TLS handshake, so no HTTP request, and none of its headers or
    // cookies, gets as far as the peer.
    EXPECT_EQ(peer.requestCount(), 0u);

    // A self-signed certificate is its own issuer, so naming it as the CA file is enough for the
    // same server to verify.
    HttpClient::getInstance()->setSslCaFile(m_dir + "cert.pem");
    Answer trusted;
    send(HttpRequest::Type::GET, peer.url() + "/secure", "", trusted);
    ASSERT_TRUE(test::pumpUntil([&] { return trusted.done; }));
    HttpClient::getInstance()->setSslCaFile("");
    EXPECT_EQ(trusted.code, 200) << trusted.error;
    EXPECT_EQ(trusted.body, "tls");
}

TEST_F(HttpClientTest, AMaximumBodySizeStopsTheTransferCountingDecodedBytes) {
    test::LobbyPeer peer;
    // Text that the server compresses on the way (the client accepts gzip): 32 MB unpacked from a few
    // kilobytes on the wire; and a picture of 16 MB sent as it is.
    test::Reply bomb(200, std::string(32 << 20, '0'));
    bomb.contentType = "text/html";
    peer.route("GET", "/bomb.html", bomb);
    test::Reply big(200, std::string(16 << 20, '\0'));
    big.contentType = "image/png";
    peer.route("GET", "/big.png", big);
    peer.route("GET", "/small", test::Reply{200, "small"});
    // `expected` is the size delivered to the callback: a cut body keeps exactly `limit` bytes.
    // For the first row, 32 MB of text is cut at 1 << 20 = 1048576 bytes; counting the few
    // kilobytes on the wire would never reach that limit.
    struct Case {
        const char* path;
        size_t limit;
        size_t expected;
        bool cut;
    } cases[] = {
        {"/bomb.html", 1 << 20, 1 << 20, true},
        {"/big.png", 8 << 20, 8 << 20, true},
        {"/small", 5, 5, false},  // exactly the limit is not over it
        {"/small", 0, 5, false},  // no limit
    };
    for (const Case& c : cases) {
        bool done = false, cut = false, succeed = false;
        long code = 0;
        size_t size = 0;
        auto request = engine::adopt(new HttpRequest());
        request->setUrl(peer.url() + c.path);
        request->setMaxResponseSize(c.limit);
        request->setResponseCallback([&](HttpClient*, HttpResponse* response) {
            done = true;
            succeed = response->isSucceed();
            code = response->getResponseCode();
            cut = response->isBodyCut();
            size = response->getResponseData()->size();
        });
        HttpClient::getInstance()->send(request.get());
        ASSERT_TRUE(test::pumpUntil([&] { return done; }, std::chrono::seconds(20))) << c.path;
        // Stopping at the limit is not a failure: the response still reports success and the
        // server's 200, so callers must look at `isBodyCut()` to notice a truncated body.
        EXPECT_TRUE(succeed) << c.path;
        EXPECT_EQ(code, 200) << c.path;
        EXPECT_EQ(cut, c.cut) << c.path;
        EXPECT_EQ(size, c.expected) << c.path;
        // The log line must appear for the cut rows and be absent for the others, so the
        // comparison checks both directions.
        EXPECT_EQ(loggedContaining("HttpClient: the answer of " + peer.url() + c.path + " is over"), c.cut)
            << c.path;
    }
}
