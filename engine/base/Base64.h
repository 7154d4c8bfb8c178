#pragma once

#include <string>
#include <vector>

namespace engine {

// Standard Base64 (alphabet A-Z a-z 0-9 + /) with "=" padding.
std::string base64Encode(const unsigned char* data, size_t size);
inline std::string base64Encode(const std::string& data) {
    return base64Encode(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}
inline std::string base64Encode(const std::vector<unsigned char>& data) {
    return base64Encode(data.data(), data.size());
}

// Decodes into `out`; false (and `out` empty) on a character outside the alphabet or misplaced padding.
// Line breaks and spaces are skipped; missing final padding is accepted.
bool base64Decode(const std::string& text, std::string& out);

}  // namespace engine
