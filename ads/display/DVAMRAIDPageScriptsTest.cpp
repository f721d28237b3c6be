/*
 * Checks the HTML rewrite with a table of start tags, each paired with the exact text expected
 * back, and then with a whole creative whose every other byte must survive. Each case is reported
 * under its own name, so a failing form is identified without stopping the others.
 */
#include "ads/display/DVAMRAIDPageScripts.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Passed as the replacement address in every case, and spliced into the expected strings.
constexpr const char* implementation = "dvamraid://mraid/mraid_app_banner.js";

TEST(DVAMRAIDPageScriptsTest, EveryFormOfAScriptReferenceToMRAIDIsPointedAtTheImplementation)
{
    // A pointed start tag with a double-quoted value and its closing ">", which the expected
    // strings build on.
    const std::string pointed = "<script src=\"dvamraid://mraid/mraid_app_banner.js\">";
    struct Case {
        const char* name;
        std::string html;
        std::string expected;
    };
    // In "after an empty comment", "-->" is found two characters into "<!-->", so the comment ends
    // at its fifth character and the script tag after it is rewritten. In "left open", the
    // unclosed quote runs the value to the end of the text, so the replacement is quoted but no
    // ">" follows.
    const std::vector<Case> cases = {
        {"bare name", "<script src=\"mraid.js\"></script>", pointed + "</script>"},
        {"dot slash, single quotes", "<script src='./mraid.js'></script>", pointed + "</script>"},
        {"unquoted, capitals", "<SCRIPT SRC=mraid.js></SCRIPT>",
         "<SCRIPT SRC=\"dvamraid://mraid/mraid_app_banner.js\"></SCRIPT>"},
        {"full address with a query",
         "<script type=\"text/javascript\" src=\"https://cdn.example.test/v2/mraid.js?x=1\">",
         "<script type=\"text/javascript\" src=\"dvamraid://mraid/mraid_app_banner.js\">"},
        {"fragment and spaces", "<script src=\" mraid.js#top \" async>",
         "<script src=\"dvamraid://mraid/mraid_app_banner.js\" async>"},
        {"only the first src counts", "<script src=\"lib.js\" src=\"mraid.js\">",
         "<script src=\"lib.js\" src=\"mraid.js\">"},
        {"a file that only ends in the name", "<script src=\"notmraid.js\">", "<script src=\"notmraid.js\">"},
        {"a file that begins with the name", "<script src=\"mraid.js.map\">",
         "<script src=\"mraid.js.map\">"},
        {"a query naming it", "<script src=\"loader.js?file=mraid.js\">",
         "<script src=\"loader.js?file=mraid.js\">"},
        {"another element", "<img src=\"mraid.js\">", "<img src=\"mraid.js\">"},
        {"an element named like script", "<scripts src=\"mraid.js\">", "<scripts src=\"mraid.js\">"},
        {"in a comment", "<!-- <script src=\"mraid.js\"> --><p>", "<!-- <script src=\"mraid.js\"> --><p>"},
        {"in a style", "<style>/*<script src=mraid.js>*/</style>",
         "<style>/*<script src=mraid.js>*/</style>"},
        {"in an attribute value", "<div title='<script src=mraid.js>'>",
         "<div title='<script src=mraid.js>'>"},
        {"written by a script", "<script>document.write('<script src=\"mraid.js\"><\\/script>')</script>",
         "<script>document.write('<script src=\"mraid.js\"><\\/script>')</script>"},
        {"after an empty comment", "<!--><script src=mraid.js>", "<!-->" + pointed},
        {"left open", "<script src=\"mraid.js", pointed.substr(0, pointed.size() - 1)},
    };
    // SCOPED_TRACE attaches the case's name to any failure inside this pass of the loop.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(DVAHTMLStringByPointingMRAIDReferences(testCase.html, implementation), testCase.expected);
    }
}

TEST(DVAMRAIDPageScriptsTest, ACreativeKeepsEverythingButItsMRAIDAddresses)
{
    const std::string head =
        "<!DOCTYPE html>\n<html><head>\n<script src=\"lib.js\"></script>\n<script src=\"";
    const std::string tail =
        "\"></script>\n</head><body><p>tap</p><script>mraid.addEventListener('ready', go);"
        "</script></body></html>";
    // Only the address between the quotes changes; the doctype, the other script and the inline
    // script stay as written.
    EXPECT_EQ(DVAHTMLStringByPointingMRAIDReferences(head + "mraid.js" + tail, implementation),
              head + implementation + tail);
    // An address with markup's own characters stays one attribute value.
    EXPECT_EQ(
        DVAHTMLStringByPointingMRAIDReferences("<script src=mraid.js>", "https://x.test/m.js?a=1&b=\"2\""),
        "<script src=\"https://x.test/m.js?a=1&amp;b=&quot;2&quot;\">");
}

} // namespace
} // namespace ads
