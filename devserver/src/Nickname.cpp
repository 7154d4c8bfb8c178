/*
 * Judges whether a text may be a nickname and reduces names to a form in which look-alikes compare
 * equal. Both public functions first decode the UTF-8 into code points, then sort them with the
 * same isHidden and isSpace tests. valid refuses a name with hidden characters, while key skips
 * them, folds the rest and encodes the result again. Nothing is kept between calls.
 */
#include "Nickname.h"

#include <cstdint>
#include <vector>

namespace devserver {
namespace {

// Code points of a UTF-8 text; false for overlong forms, surrogates and broken sequences.
bool decode(const std::string& s, std::vector<uint32_t>& out) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0;
        size_t n = 0;
        // The lead byte gives the sequence length n and the top bits of the code point. A stray
        // continuation byte or a byte from 0xF8 up cannot start a sequence and fails.
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            n = 4;
        } else {
            return false;
        }
        // Stops a sequence cut off at the end of the text from being read past it.
        if (i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E6 B8 B8 goes 0x6, 0x1B8, 0x6E38.
            cp = (cp << 6) | (d & 0x3F);
        }
        // The smallest code point that needs n bytes. C0 80 decodes to 0, below 0x80, and is
        // refused, so a character has just one accepted spelling.
        static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out.push_back(cp);
        i += n;
    }
    return true;
}

// The reverse of decode. It does not check its input, so pass only code points that decode
// accepted, or their folded forms.
void encode(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Tab and line breaks are missing here because isHidden covers them, so valid refuses them.
bool isSpace(uint32_t cp) {
    return cp == ' ' || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// Characters that draw nothing or change the direction of the text around them.
bool isHidden(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0xAD || cp == 0x34F || cp == 0x61C ||
           cp == 0x115F || cp == 0x1160 || cp == 0x17B4 || cp == 0x17B5 || cp == 0x180E ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) ||
           cp == 0x2800 || cp == 0x3164 || cp == 0xFEFF || cp == 0xFFA0 || (cp >= 0xFFF0 && cp <= 0xFFFB) ||
           (cp >= 0x1D173 && cp <= 0x1D17A) || (cp >= 0xE0000 && cp <= 0xE0FFF);
}

}  // namespace

bool Nickname::valid(const std::string& name) {
    std::vector<uint32_t> cps;
    // The limit counts code points, so 24 Chinese characters pass although they take 72 bytes.
    if (!decode(name, cps) || cps.empty() || cps.size() > 24) return false;
    bool visible = false;
    for (uint32_t cp : cps) {
        if (isHidden(cp)) return false;
        if (!isSpace(cp)) visible = true;
    }
    return visible;
}

std::string Nickname::key(const std::string& name) {
    std::vector<uint32_t> cps;
    if (!decode(name, cps)) return name;
    std::string out;
    bool space = false;
    for (uint32_t cp : cps) {
        if (isHidden(cp)) continue;
        if (isSpace(cp)) {
            space = true;
            continue;
        }
        // Must run before the lower-casing: U+FF21 becomes "A" here and "a" on the next line.
        if (cp >= 0xFF01 && cp <= 0xFF5E) cp -= 0xFEE0;  // full-width forms of ASCII
        if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
        // A run of spaces is held back until a visible character follows, which drops spaces at
        // both ends: "  A   b " becomes "a b".
        if (space && !out.empty()) out.push_back(' ');
        space = false;
        encode(cp, out);
    }
    return out;
}

}  // namespace devserver
