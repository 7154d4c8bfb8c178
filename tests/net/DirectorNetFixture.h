/*
 * Gives tests of KelDirector's requests a local peer to talk to, a callback that records a JSON
 * answer, and PNG pictures made in memory. The fixture directs the shared director to its own peer
 * in SetUp and detaches its callback and requests in TearDown, before the base class cleans up. A
 * picture is put together from chunks, each with its length and checksum.
 */
#pragma once

#include <algorithm>
#include <string>

#include "NetFixture.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "support/LobbyPeer.h"

using kel::KelDirector;

// The checksum PNG uses, computed bit by bit. The term 0u - (c & 1u) is all ones when the low bit
// is set and 0 otherwise, so the polynomial is applied without a branch.
inline uint32_t crc32(const std::string& data) {
    uint32_t c = 0xffffffffu;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// PNG stores numbers with the highest byte first: 258 becomes 00 00 01 02.
inline std::string be32(uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

// The length counts the data alone, while the checksum covers the type and the data. The type must
// have four characters.
inline std::string chunk(const char* type, const std::string& data) {
    std::string body = std::string(type, 4) + data;
    return be32(static_cast<uint32_t>(data.size())) + body + be32(crc32(body));
}

// A grey RGB PNG of the given size (zlib "stored" blocks, so no compressor is needed).
inline std::string makePng(int w, int h) {
    // Each row starts with a filter byte of 0, so a 2 by 2 picture takes 2 * (1 + 6) = 14 bytes.
    std::string raw;
    for (int y = 0; y < h; ++y)
        raw += '\0' + std::string(static_cast<size_t>(w) * 3, '\x80');
    std::string z = "\x78\x01";
    // A stored block holds at most 65535 bytes: 70000 bytes go out as 65535 and 4465, with only
    // the second flagged as last. The off == 0 test still writes one block when there are no rows.
    for (size_t off = 0; off < raw.size() || off == 0;) {
        size_t n = std::min<size_t>(65535, raw.size() - off);
        bool last = off + n == raw.size();
        z += static_cast<char>(last ? 1 : 0);
        z += static_cast<char>(n & 0xff);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xff);
        z += static_cast<char>((~n >> 8) & 0xff);
        z += raw.substr(off, n);
        off += n;
        if (last) break;
    }
    // The zlib stream ends with an Adler-32 sum over the uncompressed rows.
    uint32_t a = 1, b = 0;
    for (unsigned char ch : raw) {
        a = (a + ch) % 65521;
        b = (b + a) % 65521;
    }
    z += be32((b << 16) | a);
    // The length 5 is given explicitly because the literal contains zero bytes.
    std::string ihdr = be32(w) + be32(h) + std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

struct JsonResult {
    bool done = false;
    int code = 0;
    std::string text;  // the document written out, "" when null
};

// Keeps a reference to r, which must therefore live until the answer has come or the request is
// cancelled.
inline KelDirector::JsonCallback into(JsonResult& r) {
    return [&r](int code, rapidjson::Document& doc) {
        r.done = true;
        r.code = code;
        r.text = doc.IsNull() ? "" : kel::JsonUtil::docToString(doc);
    };
}

class KelDirectorNetTest : public NetFixture {
  protected:
    void SetUp() override {
        NetFixture::SetUp();
        director = KelDirector::getInstance();
        director->setHttpBaseUrl(peer.url());
    }
    void TearDown() override {
        director->setHttpStatusCallback(403, nullptr);
        director->cancelHttpRequest(this);
        NetFixture::TearDown();
    }
    // Constructed with the fixture, so its address is available by the time SetUp runs.
    test::LobbyPeer peer;
    KelDirector* director = nullptr;
};
