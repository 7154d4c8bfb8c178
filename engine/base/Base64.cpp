/*
 * Converts bytes to Base64 text and back. Encoding packs three bytes into a 24-bit word and cuts
 * it into four 6-bit alphabet indexes. Decoding does the reverse with a running bit accumulator,
 * while separate counters track the place within a group of four and the padding seen. Each
 * failure exit clears the output first, so a caller never sees partial data.
 */
#include "engine/base/Base64.h"

namespace engine {

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string base64Encode(const unsigned char* data, size_t size) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < size; i += 3) {
        unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < size) {
        // One or two bytes remain, and the missing ones count as zero bits. The single byte "f"
        // (0x66) gives indexes 25 and 32, so "Zg==".
        unsigned v = data[i] << 16;
        if (i + 1 < size) v |= data[i + 1] << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool base64Decode(const std::string& text, std::string& out) {
    out.clear();
    // Only the low `bits` bits are still pending; older ones shift out of the top harmlessly
    // because the type is unsigned.
    unsigned acc = 0;
    int bits = 0;
    int quad = 0;  // position of the next character within its group of four
    int pad = 0;
    for (char c : text) {
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
        if (c == '=') {
            // Padding only in the last one or two places of a group.
            if (quad < 2 || ++pad + quad > 4) {
                out.clear();
                return false;
            }
            // The group is complete, so a further '=' fails the quad < 2 test. "Zg==" goes from
            // quad 2 to 0 on its second '='.
            if (pad + quad == 4) quad = 0;
            continue;
        }
        int v = valueOf(c);
        if (v < 0 || pad > 0) {  // no data after padding
            out.clear();
            return false;
        }
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        quad = (quad + 1) % 4;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    if (pad > 0 && quad != 0) {  // incomplete padding, e.g. "Zg="
        out.clear();
        return false;
    }
    if (quad == 1) {  // a lone character can't encode a byte
        out.clear();
        return false;
    }
    return true;
}

}  // namespace engine
