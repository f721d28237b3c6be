/*
 * Splices an MRAID environment script into creative HTML and builds the older web-view engine
 * around a platform web view. scanDoctype walks past an optional byte-order mark, white space and
 * leading HTML comments to find a DOCTYPE and classify it, and DVAHTMLStringByInjectingScript uses
 * that result to decide where the script goes. Both load paths load the MRAID implementation
 * first, and HTML loads carry the environment script spliced in when there is one.
 */
#include "ads/display/DVAUIKitWebView.h"

#include "ads/foundation/DVASettings.h"

#include <cctype>
#include <string_view>

namespace ads {

namespace {

bool isSpace(char character)
{
    // The cast matters: passing a negative char, as bytes of UTF-8 text can be, to isspace is
    // undefined behaviour.
    return std::isspace(static_cast<unsigned char>(character));
}

// Only the text is lowered, so the prefix must already be lowercase: "<!DOCTYPE" matches
// "<!doctype".
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    // Also keeps every index in the loop within the text.
    if (text.size() < prefix.size())
        return false;
    for (std::size_t index = 0; index < prefix.size(); ++index) {
        if (std::tolower(static_cast<unsigned char>(text[index])) != prefix[index])
            return false;
    }
    return true;
}

std::size_t skipSpaces(std::string_view html, std::size_t position)
{
    while (position < html.size() && isSpace(html[position]))
        ++position;
    return position;
}

enum class Doctype { None, HTML, Other };
struct DoctypeScan {
    // None with an end of 0 is what every failed scan returns.
    Doctype kind{Doctype::None};
    // Just past the DOCTYPE's ">".
    std::size_t end{0};
};

// A scan, not a regular expression: creatives may be large, and a backtracking pattern over them
// could exhaust the stack.
DoctypeScan scanDoctype(std::string_view html)
{
    // Skips a UTF-8 byte-order mark, whose three bytes come before any DOCTYPE.
    std::size_t position = html.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    for (;;) {
        position = skipSpaces(html, position);
        // Loops so several leading comments, each followed by white space, are all skipped.
        if (!html.substr(position).starts_with("<!--"))
            break;
        auto commentEnd = html.find("-->", position + 4);
        // An unterminated comment gives None, so the script ends up in front of the whole HTML.
        if (commentEnd == std::string_view::npos)
            return {};
        position = commentEnd + 3;
    }
    if (!startsWithIgnoringCase(html.substr(position), "<!doctype"))
        return {};
    // The length of "<!doctype".
    position += 9;
    // The first ">" after the keyword ends the DOCTYPE, whatever it contains.
    auto close = html.find('>', position);
    if (close == std::string_view::npos)
        return {};
    // "<!DOCTYPE html>" or "<!DOCTYPE html ...>": a name of exactly "html", then the end or a space.
    auto nameStart = skipSpaces(html, position);
    // nameStart > position requires white space before the name. "<!DOCTYPE html>" is HTML because
    // the name ends at close; "<!DOCTYPEhtml>" and "<!DOCTYPE html5>" are Other.
    bool isHTML = nameStart > position && startsWithIgnoringCase(html.substr(nameStart), "html") &&
                  (nameStart + 4 == close || (nameStart + 4 < close && isSpace(html[nameStart + 4])));
    return {isHTML ? Doctype::HTML : Doctype::Other, close + 1};
}

} // namespace

std::string DVAHTMLStringByInjectingScript(const std::string& html, const std::string& script)
{
    // The setting is off by default, so normally the HTML is returned untouched.
    if (script.empty() || !DVASettingsBool("dva:webview:inject_scripts", false))
        return html;
    auto doctype = scanDoctype(html);
    switch (doctype.kind) {
    case Doctype::HTML:
        // The script goes right after the DOCTYPE's ">", so the DOCTYPE stays first in the
        // document.
        return html.substr(0, doctype.end) + script + html.substr(doctype.end);
    case Doctype::Other:
        return html;
    case Doctype::None:
        break;
    }
    // With no DOCTYPE found, the script goes before everything, including any byte-order mark or
    // leading comments.
    return script + html;
}

std::unique_ptr<DVAUIKitWebView> DVAUIKitWebView::create(const platform::Rect& frame,
                                                         const DVAWebViewConfiguration& configuration,
                                                         const PlatformWebViewFactory& factory)
{
    auto platformConfiguration = configuration.platformConfiguration();
    auto webView =
        factory ? factory(platformConfiguration) : platform::WebView::create(platformConfiguration);
    if (!webView)
        return nullptr;
    // Built with new because the inherited constructor is private, out of make_unique's reach.
    return std::unique_ptr<DVAUIKitWebView>(new DVAUIKitWebView(frame, std::move(webView)));
}

void DVAUIKitWebView::loadHTMLStringBaseURL(const std::string& html,
                                            const std::optional<platform::URL>& baseURL)
{
    // Both load paths load the MRAID implementation before handing the page to the base class.
    loadMRAID();
    auto environment = DVAMRAIDEnvironmentScript();
    // The environment script is wrapped in a script element; with no environment script the HTML
    // passes through unchanged.
    DVAWebView::loadHTMLStringBaseURL(
        environment ? DVAHTMLStringByInjectingScript(html, "<script>" + *environment + "</script>") : html,
        baseURL);
}

void DVAUIKitWebView::loadRequest(const platform::URLRequest& request)
{
    loadMRAID();
    DVAWebView::loadRequest(request);
}

void DVAUIKitWebView::webViewDidStartLoad(platform::WebView&)
{
    // Passes the platform's start event on to the shared didStartLoad.
    didStartLoad();
}

} // namespace ads
