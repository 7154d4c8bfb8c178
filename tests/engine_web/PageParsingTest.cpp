// Address resolution and the limits that keep hostile pages from the parser.
#include <gtest/gtest.h>

#include "engine/web/PageRenderer.h"
#include "engine/web/PageUrl.h"

using namespace engine::web;

TEST(PageUrl, ResolvesReferencesAgainstThePage) {
    const std::string base = "http://127.0.0.1:8090/pages/notice/index.html?id=3#top";
    struct Case {
        const char* ref;
        const char* expected;
    } cases[] = {
        {"https://example.com/a.png", "https://example.com/a.png"},
        {"//cdn.example.com/b.png", "http://cdn.example.com/b.png"},
        {"/img/c.png", "http://127.0.0.1:8090/img/c.png"},
        {"d.png", "http://127.0.0.1:8090/pages/notice/d.png"},
        {"./e/f.html", "http://127.0.0.1:8090/pages/notice/e/f.html"},
        {"../g.html?x=1", "http://127.0.0.1:8090/pages/g.html?x=1"},
        {"../../../../h.html", "http://127.0.0.1:8090/h.html"},
        {"sub/", "http://127.0.0.1:8090/pages/notice/sub/"},
        {"?page=2", "http://127.0.0.1:8090/pages/notice/index.html?page=2"},
        {"#part", "http://127.0.0.1:8090/pages/notice/index.html?id=3#part"},
        {"  next.html ", "http://127.0.0.1:8090/pages/notice/next.html"},
        {"about:blank", "about:blank"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveUrl(base, c.ref), c.expected) << c.ref;
    EXPECT_EQ(resolveUrl("http://host", "a.html"), "http://host/a.html");
    EXPECT_EQ(resolveUrl("http://host:81?q", "/x"), "http://host:81/x");
}

TEST(HtmlCap, CutsDepthElementsAndSizeButKeepsText) {
    PageLimits limits;
    limits.maxDepth = 4;
    limits.maxElements = 50;
    limits.maxHtmlBytes = 4000;
    std::string deep;
    for (int i = 0; i < 10; ++i)
        deep += "<div><b>";
    deep += "inner";
    for (int i = 0; i < 10; ++i)
        deep += "</b></div>";
    std::string html = "<p>one<p>two<br><img src=a.png>" + deep;
    EXPECT_EQ(capHtml(html, limits), "depth");
    EXPECT_NE(html.find("inner"), std::string::npos);
    EXPECT_EQ(html.find("<p>one<p>two<br><img src=a.png><div><b><div><b>inner</b></div></b></div>"), 0u)
        << html;

    // Script bodies are not read as tags; comments go.
    std::string script =
        "<script>if (a < b) document.write('<div><div><div><div><div>')</script><!-- <div> -->x";
    EXPECT_EQ(capHtml(script, limits), "");
    EXPECT_EQ(script, "<script>if (a < b) document.write('<div><div><div><div><div>')</script>x");

    std::string many;
    for (int i = 0; i < 400; ++i)
        many += "<span>w</span>";
    EXPECT_EQ(capHtml(many, limits), "size, elements");
    EXPECT_LE(many.size(), 4000u);
}
