// Address resolution and the limits that keep hostile pages from the parser.
#include <gtest/gtest.h>

#include "engine/web/PageRenderer.h"
#include "engine/web/PageUrl.h"

using namespace engine::web;

TEST(PageUrl, ResolvesReferencesAgainstThePage) {
    // The base has a directory, a file, a query and a fragment, so each row shows which of them
    // survive. A relative path starts from /pages/notice/ and drops the query; "?page=2" keeps the
    // file and replaces the query; "#part" keeps the query as well. Going up four levels from two
    // directories stops at the root. Surrounding spaces are ignored.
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
    // A base without a path acts as if it ended in a slash. The host also ends at a '?', so the
    // query does not leak into the result.
    EXPECT_EQ(resolveUrl("http://host", "a.html"), "http://host/a.html");
    EXPECT_EQ(resolveUrl("http://host:81?q", "/x"), "http://host:81/x");
}

// capHtml edits the string in place and returns the names of the limits it applied, or an empty
// string if none was exceeded.
TEST(HtmlCap, CutsDepthElementsAndSizeButKeepsText) {
    PageLimits limits;
    limits.maxDepth = 4;
    limits.maxElements = 50;
    limits.maxHtmlBytes = 4000;
    std::string deep;
    // Ten pairs make 20 nested levels against a limit of 4.
    for (int i = 0; i < 10; ++i)
        deep += "<div><b>";
    deep += "inner";
    for (int i = 0; i < 10; ++i)
        deep += "</b></div>";
    std::string html = "<p>one<p>two<br><img src=a.png>" + deep;
    EXPECT_EQ(capHtml(html, limits), "depth");
    EXPECT_NE(html.find("inner"), std::string::npos);
    // The unclosed paragraphs, the line break and the image use up none of the four levels.
    // Surplus opening tags go together with their closing tags, so the kept part stays balanced
    // around the text.
    EXPECT_EQ(html.find("<p>one<p>two<br><img src=a.png><div><b><div><b>inner</b></div></b></div>"), 0u)
        << html;

    // Script bodies are not read as tags; comments go.
    std::string script =
        "<script>if (a < b) document.write('<div><div><div><div><div>')</script><!-- <div> -->x";
    // The five div tags in the script would exceed the depth of 4 if they were counted. Removing a
    // comment is not reported as a cut.
    EXPECT_EQ(capHtml(script, limits), "");
    EXPECT_EQ(script, "<script>if (a < b) document.write('<div><div><div><div><div>')</script>x");

    std::string many;
    for (int i = 0; i < 400; ++i)
        many += "<span>w</span>";
    // 400 spans of 14 bytes are 5600 bytes, over the 4000 allowed, and the roughly 285 that fit
    // are still far more than 50 elements, so both limits are named.
    EXPECT_EQ(capHtml(many, limits), "size, elements");
    EXPECT_LE(many.size(), 4000u);
}

TEST(PageRenderer, RecordsRoundedBoxesListsAndBackgroundTiles) {
    auto renderer = PageRenderer::create();
    renderer->setPage(
        "<body style='margin:0'>"
        "<div style='margin:10px; height:40px; background:#112233; border:2px solid #445566;"
        " border-radius:8px'></div>"
        "<div style='width:50px; height:20px; background:url(t.png)'></div>"
        "<ol><li>one</li><li>two</li></ol></body>",
        "http://host/dir/page.html");
    renderer->setImageSize("http://host/dir/t.png", engine::Size(20, 20));
    PageModel page = renderer->layout(300, 200);
    const PageItem* box = nullptr;
    for (const PageItem* f : page.itemsOf(PageItem::Kind::FILL))
        if (f->color == engine::Color4B(0x11, 0x22, 0x33, 255)) box = f;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->radius, 8);
    auto frames = page.itemsOf(PageItem::Kind::FRAME);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->lineWidth, 2);
    EXPECT_EQ(frames[0]->color, engine::Color4B(0x44, 0x55, 0x66, 255));
    EXPECT_EQ(frames[0]->box.width, 280);
    // One item repeats its 20-pixel tile over the 50-pixel-wide box (the drawing shows three tiles in it).
    auto tiles = page.itemsOf(PageItem::Kind::IMAGE);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0]->box.x, 0);
    EXPECT_EQ(tiles[0]->box.width, 20);
    EXPECT_TRUE(tiles[0]->repeatX);
    EXPECT_TRUE(tiles[0]->repeatY);
    EXPECT_EQ(tiles[0]->clip.width, 50);
    EXPECT_EQ(page.images, std::vector<std::string>{"http://host/dir/t.png"});
    // Numbered list items count.
    EXPECT_NE(page.findText("1."), nullptr);
    EXPECT_NE(page.findText("2."), nullptr);
}

TEST(PageRenderer, ChineseClosingMarksNeverStartALine) {
    auto renderer = PageRenderer::create();
    renderer->setPage("<body style='margin:0'><p style='width:97px; margin:0'>"
                      "这是一段中文文字，用来测试换行。标点符号不应出现在行首，（括号）也一样。English words too.</p>",
                      "http://host/page.html");
    PageModel page = renderer->layout(300, 200);
    auto runs = page.itemsOf(PageItem::Kind::TEXT);
    ASSERT_GT(runs.size(), 3u);  // several lines
    std::string all;
    for (const PageItem* run : runs) {
        all += run->text;
        for (const char* mark : {"，", "。", "）"})
            EXPECT_NE(run->text.rfind(mark, 0), 0u) << "a line starts with " << mark << ": " << run->text;
        const std::string open = "（";
        EXPECT_FALSE(run->text.size() >= open.size() &&
                     run->text.compare(run->text.size() - open.size(), open.size(), open) == 0)
            << "a line ends with an opening mark: " << run->text;
        EXPECT_LE(run->box.right(), 97.5f) << run->text;
    }
    EXPECT_NE(all.find("English"), std::string::npos);
}

TEST(HtmlCap, CountsTagsTheWayTheParserReadsThem) {
    PageLimits limits;
    limits.maxDepth = 4;
    limits.maxTableDepth = 2;
    // A stray closing tag closes nothing; closing an outer element closes what is inside it.
    std::string stray = "<div></b><div></i><div></span><div><div>x</div></div></div></div></div>";
    EXPECT_EQ(capHtml(stray, limits), "depth");
    EXPECT_EQ(stray, "<div><div><div><div>x</div></div></div></div>");
    std::string closes = "<div><span><b><i></div><div><div><div><div>y";
    EXPECT_EQ(capHtml(closes, limits), "");
    // Tables nest at most two deep here; the text of the dropped ones stays.
    std::string tables = "<table><tr><td><table><tr><td><table><tr><td>deep</td></tr></table></td></tr></table>";
    EXPECT_EQ(capHtml(tables, limits), "nested tables");
    EXPECT_EQ(tables.find("<table><tr><td><table><tr><td><tr><td>deep"), 0u) << tables;
    // A '>' or a "<style>" inside a quoted attribute value is part of the value, not a tag: the tables
    // after it count.
    std::string quoted = "<p title='a > b <style>'><table><tr><td><table><tr><td><table>z</style>";
    EXPECT_EQ(capHtml(quoted, limits), "nested tables");
    EXPECT_EQ(quoted.find("<p title='a > b <style>'>"), 0u) << quoted;
    // NUL bytes do not end the page.
    std::string nul("a\0b", 3);
    EXPECT_EQ(capHtml(nul, limits), "NUL bytes");
    EXPECT_EQ(nul, "a\xEF\xBF\xBD" "b");
}

TEST(PageRenderer, ATreeNestedPastTheLimitsIsShownWithoutTablesOrAsText) {
    // Styled tables nest whatever the tags: the parsed tree is checked too.
    std::string styled;
    for (int i = 0; i < 12; ++i)
        styled += "<div style='display:table'><div style='display:table-cell'>";
    styled += "deep";
    auto renderer = PageRenderer::create();
    renderer->setPage(styled, "http://host/styled.html");
    PageModel page = renderer->layout(300, 200);
    EXPECT_TRUE(page.capped);
    const PageItem* text = page.findText("deep");
    ASSERT_NE(text, nullptr);
    // Tables in ordinary tags within the limits lay out as tables.
    renderer->setPage("<table><tr><td>a</td><td>b</td></tr></table>", "http://host/plain.html");
    page = renderer->layout(300, 200);
    EXPECT_FALSE(page.capped);
    EXPECT_NE(page.findText("a"), nullptr);
}

TEST(HtmlCap, AQuoteInATagNameOpensNoValue) {
    // "<x='a>" is a tag named "x='a": the tags after it count, as the parser sees them.
    PageLimits limits;
    limits.maxDepth = 2;
    std::string html = "<x='a><div><div><div>y'>";
    EXPECT_EQ(capHtml(html, limits), "depth");
    EXPECT_EQ(html, "<x='a><div>y'>") << html;
}
