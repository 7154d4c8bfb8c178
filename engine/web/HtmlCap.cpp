#include "engine/web/PageRenderer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <vector>

#include "engine/base/Log.h"

namespace engine {
namespace web {

namespace {

// These have no closing tag to lower the depth again, so they count as elements but not as
// nesting.
const char* const kVoid[] = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                             "input", "link", "meta", "param", "source", "track", "wbr"};
// Closed implicitly by the next one of their kind: they do not nest in practice.
const char* const kSelfClosing[] = {"p", "li", "dt", "dd", "tr", "td", "th", "option"};

bool inList(const std::string& name, const char* const* list, size_t n) {
    return std::any_of(list, list + n, [&](const char* s) { return name == s; });
}

std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

size_t findCaseInsensitive(const std::string& s, const std::string& needle, size_t from) {
    // Adding to i, rather than subtracting the needle's length from s, keeps the bound right when
    // s is the shorter one.
    for (size_t i = from; i + needle.size() <= s.size(); ++i)
        if (strncasecmp(s.data() + i, needle.data(), needle.size()) == 0) return i;
    return std::string::npos;
}

// Where a tag whose name starts at `from` ends (its '>'), as the parser's tokenizer finds it: the name runs
// to a space, '/' or '>' (an '=' or a quote in it is part of it), and a '>' inside a quoted attribute value
// does not end the tag. npos when the page ends first.
size_t tagEnd(const std::string& s, size_t from) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    size_t i = from;
    while (i < s.size() && !space(s[i]) && s[i] != '/' && s[i] != '>')
        ++i;
    while (i < s.size()) {
        // Before an attribute's name.
        while (i < s.size() && (space(s[i]) || s[i] == '/'))
            ++i;
        if (i >= s.size()) break;
        if (s[i] == '>') return i;
        // The name (its first character may be '='), then an optional value.
        ++i;
        while (i < s.size() && !space(s[i]) && s[i] != '/' && s[i] != '>' && s[i] != '=')
            ++i;
        while (i < s.size() && space(s[i]))
            ++i;
        if (i >= s.size() || s[i] != '=') continue;
        ++i;
        while (i < s.size() && space(s[i]))
            ++i;
        if (i >= s.size()) break;
        if (s[i] == '"' || s[i] == '\'') {
            size_t close = s.find(s[i], i + 1);
            if (close == std::string::npos) return std::string::npos;
            i = close + 1;
        } else {
            while (i < s.size() && !space(s[i]) && s[i] != '>')
                ++i;
        }
    }
    return std::string::npos;
}

}  // namespace

std::string capHtml(std::string& html, const PageLimits& limits) {
    std::string cut;
    if (html.size() > limits.maxHtmlBytes) {
        html.resize(limits.maxHtmlBytes);
        cut = "size";
    }
    // The parser reads a C string: a NUL byte would end the page there. It shows as U+FFFD, as browsers do.
    bool nul = false;
    for (size_t at = html.find('\0'); at != std::string::npos; at = html.find('\0', at)) {
        html.replace(at, 1, "\xEF\xBF\xBD");
        nul = true;
    }
    std::string out;
    out.reserve(html.size());
    // The elements open as the parser sees them: a closing tag closes the nearest open element of its name
    // and those inside it; one that names no open element is ignored by the parser and does not count.
    std::vector<std::string> open;
    // Opening tags dropped for depth, by name: their closing tags go too.
    std::map<std::string, int> dropped;
    int tables = 0;  // tables open: their layout is exponential in nesting depth
    size_t elements = 0;
    bool deep = false, many = false, nestedTables = false;
    size_t i = 0;
    while (i < html.size()) {
        size_t lt = html.find('<', i);
        if (lt == std::string::npos) {
            out.append(html, i, std::string::npos);
            break;
        }
        out.append(html, i, lt - i);
        if (html.compare(lt, 4, "<!--") == 0) {
            size_t end = html.find("-->", lt + 4);
            i = end == std::string::npos ? html.size() : end + 3;
            continue;
        }
        bool closing = lt + 1 < html.size() && html[lt + 1] == '/';
        size_t nameStart = lt + (closing ? 2 : 1);
        if (nameStart >= html.size() || !std::isalpha(static_cast<unsigned char>(html[nameStart]))) {
            // "<!DOCTYPE", "<?xml", a stray "<": kept as they are.
            out += '<';
            i = lt + 1;
            continue;
        }
        size_t nameEnd = nameStart;
        while (nameEnd < html.size() && (std::isalnum(static_cast<unsigned char>(html[nameEnd])) ||
                                         html[nameEnd] == '-' || html[nameEnd] == ':'))
            ++nameEnd;
        std::string name = lower(html.substr(nameStart, nameEnd - nameStart));
        size_t gt = tagEnd(html, nameStart);
        size_t tagEnd = gt == std::string::npos ? html.size() : gt + 1;
        bool selfClosed = gt != std::string::npos && gt > 0 && html[gt - 1] == '/';
        bool nests = !inList(name, kVoid, std::size(kVoid)) &&
                     !inList(name, kSelfClosing, std::size(kSelfClosing)) && !selfClosed;
        bool keep = true;
        if (closing) {
            if (nests) {
                auto d = dropped.find(name);
                auto found = std::find(open.rbegin(), open.rend(), name);
                if (d != dropped.end() && d->second > 0) {
                    --d->second;
                    keep = false;
                } else if (found != open.rend()) {
                    size_t keepCount = size_t(open.rend() - found) - 1;
                    for (size_t k = keepCount; k < open.size(); ++k)
                        if (open[k] == "table") --tables;
                    open.resize(keepCount);
                } else {
                    keep = false;  // closes nothing
                }
            }
        } else {
            bool table = name == "table";
            if (++elements > limits.maxElements) {
                many = true;
                keep = false;
            } else if (nests && int(open.size()) >= limits.maxDepth) {
                deep = true;
                ++dropped[name];
                keep = false;
            } else if (table && tables >= limits.maxTableDepth) {
                nestedTables = true;
                ++dropped[name];
                keep = false;
            } else if (nests) {
                open.push_back(name);
                if (table) ++tables;
            }
        }
        if (keep) out.append(html, lt, tagEnd - lt);
        i = tagEnd;
        // Script and style bodies are text to the parser, not tags.
        if (!closing && keep && (name == "script" || name == "style") && !selfClosed) {
            size_t end = findCaseInsensitive(html, "</" + name, i);
            if (end == std::string::npos) end = html.size();
            out.append(html, i, end - i);
            i = end;
        }
    }
    html.swap(out);
    auto add = [&cut](const char* what) { cut += std::string(cut.empty() ? "" : ", ") + what; };
    if (nul) add("NUL bytes");
    if (deep) add("depth");
    if (nestedTables) add("nested tables");
    if (many) add("elements");
    return cut;
}

}  // namespace web
}  // namespace engine
