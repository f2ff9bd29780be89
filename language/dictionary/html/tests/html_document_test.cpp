/*
 * Checks the lookups of HtmlDocument on small pages held in the source: matching by several
 * classes and by identifier, then names that are no plain names, an empty page and broken markup.
 * Each test parses a page, queries it and compares the text or markup read back, except for the
 * broken pages, which need only be read to the end.
 */
#include "language/dictionary/html/html_document.h"

#include <gtest/gtest.h>

using namespace skl::dictionary;

namespace {

TEST(HtmlDocument, FindsElementsByEveryClassAndById) {
    // The second element lacks two of the three classes and must not match. The third has them in
    // another order, with a double space, a tab and an extra class, and must match.
    const HtmlDocument document = HtmlDocument::parse(
        "<html><body><div class='ordinary-output target-output clearfix'>Hello <b>there</b></div>"
        "<p class='target-output'>not all classes</p>"
        "<div class='clearfix  ordinary-output\ttarget-output extra'>World</div>"
        "<div id='transDetails'><i>x</i> &amp; y</div><p>unclosed</body>");
    ASSERT_TRUE(document.isValid());
    const auto outputs = document.elementsByClassName("ordinary-output target-output clearfix");
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(document.textContent(outputs[0]), "Hello there");
    EXPECT_EQ(document.textContent(outputs[1]), "World");
    EXPECT_EQ(document.innerHtml(outputs[0]), "Hello <b>there</b>");
    EXPECT_EQ(document.innerHtml(document.elementById("transDetails")), "<i>x</i> &amp; y");
    EXPECT_TRUE(document.elementById("missing").isNull());
    EXPECT_TRUE(document.firstElementByClassName("nothing").isNull());
    EXPECT_EQ(document.innerHtml(document.elementById("missing")), "");
}

TEST(HtmlDocument, RefusesNamesThatWouldChangeTheQueryAndSurvivesJunk) {
    const HtmlDocument document = HtmlDocument::parse("<div class=\"a\" id=\"b\">t</div>");
    EXPECT_TRUE(document.elementsByClassName("a') or ('1'='1").empty());
    // Pasted in unchecked, this identifier would make the condition @id='b' or '1'='1', which is
    // true for every element.
    EXPECT_TRUE(document.elementById("b' or '1'='1").isNull());
    EXPECT_TRUE(document.elementsByClassName("").empty());
    EXPECT_TRUE(document.elementsByClassName("   ").empty());

    const HtmlDocument empty = HtmlDocument::parse({});
    EXPECT_FALSE(empty.isValid());
    EXPECT_TRUE(empty.elementsByClassName("a").empty());
    const struct {
        const char* reason;
        std::string page;
    } junk[] = {
        {"binary", std::string("\x00\xff<<<>>>&&&", 12)},
        {"unclosed attribute", "<div class=\"a"},
        {"deep nesting", std::string(5000, '<') + "div class=a>x"},
        {"broken UTF-8", "<div class=a>\xc3\x28\xe2\x82</div>"},
        {"comment to the end", "<!-- <div class=a>x</div>"},
    };
    // What is found in these pages is left open, as it depends on how libxml2 repairs them.
    for (const auto& c : junk) {
        const HtmlDocument page = HtmlDocument::parse(c.page);
        for (const auto& element : page.elementsByClassName("a")) {
            page.innerHtml(element);
            page.textContent(element);
        }
        SUCCEED() << c.reason;
    }
}

}  // namespace
