#pragma once

#include <string>

namespace engine {
namespace web {

// Resolves a reference found in a page (a link, a picture) against the page's address: absolute addresses
// stay as they are, "//host/x" takes the page's scheme, "/x" its scheme and host, "?q" its path, "#f" the
// whole page address, anything else the page's directory; "." and ".." segments are folded.
std::string resolveUrl(const std::string& base, const std::string& reference);

// Whether an address names something the engine fetches over HTTP.
bool isHttpUrl(const std::string& url);

}  // namespace web
}  // namespace engine
