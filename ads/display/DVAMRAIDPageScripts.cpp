#include "ads/display/DVAMRAIDPageScripts.h"

#include "platform/foundation/Json.h"

#include <cctype>
#include <optional>

namespace ads {

namespace {

// A parser-inserted script is inserted into the document before it is prepared, and the parser lets
// pending mutation records be delivered in between, so the new address is the one it loads. The
// observer stays for the page's life: a creative or its tag may add a reference at any time. A script
// element made by a script starts its load as it is inserted, before the observer hears of it, so an
// address given to one (most tags set it before they insert the element) is pointed as it is given.
constexpr const char* kMRAIDReplacementScript = R"JS((function() {
  var mraidURL = @MRAID_URL@;
  var elementPrototype = typeof Element === 'function' ? Element.prototype : null;
  var setAttribute = elementPrototype && elementPrototype.setAttribute;
  function refersToMRAID(element) {
    if (!element || element.nodeType !== 1 || String(element.tagName).toLowerCase() !== 'script') return false;
    var source = element.getAttribute('src');
    if (typeof source !== 'string') return false;
    source = source.trim();
    if (source === mraidURL) return false;
    var path = source.split('#')[0].split('?')[0];
    return /(^|\/)mraid\.js$/.test(path);
  }
  function point(element) {
    if (refersToMRAID(element)) (setAttribute || element.setAttribute).call(element, 'src', mraidURL);
  }
  var scriptPrototype = typeof HTMLScriptElement === 'function' ? HTMLScriptElement.prototype : null;
  var sourceProperty = scriptPrototype && Object.getOwnPropertyDescriptor(scriptPrototype, 'src');
  if (sourceProperty && sourceProperty.set && sourceProperty.configurable) {
    Object.defineProperty(scriptPrototype, 'src', {
      configurable: true, enumerable: sourceProperty.enumerable, get: sourceProperty.get,
      set: function(value) { sourceProperty.set.call(this, value); point(this); }
    });
  }
  if (setAttribute) {
    elementPrototype.setAttribute = function(name) {
      var result = setAttribute.apply(this, arguments);
      if (String(name).toLowerCase() === 'src') point(this);
      return result;
    };
  }
  function pointWithin(root) {
    point(root);
    if (!root.getElementsByTagName) return;
    var scripts = root.getElementsByTagName('script');
    for (var i = 0; i < scripts.length; i++) point(scripts[i]);
  }
  pointWithin(document);
  if (typeof MutationObserver === 'undefined') return;
  new MutationObserver(function(records) {
    for (var i = 0; i < records.length; i++) {
      if (records[i].type === 'attributes') { point(records[i].target); continue; }
      var added = records[i].addedNodes;
      for (var j = 0; j < added.length; j++) pointWithin(added[j]);
    }
  }).observe(document, {childList: true, subtree: true, attributes: true, attributeFilter: ['src']});
})();)JS";

bool isHTMLSpace(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\f' ||
           character == '\r';
}

bool isASCIILetter(char character)
{
    return std::isalpha(static_cast<unsigned char>(character));
}

char lowered(char character)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
}

bool startsWithIgnoringCase(std::string_view text, std::size_t position, std::string_view prefix)
{
    if (position > text.size() || text.size() - position < prefix.size())
        return false;
    for (std::size_t index = 0; index < prefix.size(); ++index) {
        if (lowered(text[position + index]) != prefix[index])
            return false;
    }
    return true;
}

std::size_t findIgnoringCase(std::string_view text, std::size_t position, std::string_view needle)
{
    for (; position < text.size(); ++position) {
        if (startsWithIgnoringCase(text, position, needle))
            return position;
    }
    return text.size();
}

// The address names the file whatever comes before its last "/" and whatever query or fragment
// follows it; white space around it does not count, as the parser strips it.
bool namesMRAIDScript(std::string_view address)
{
    while (!address.empty() && isHTMLSpace(address.front()))
        address.remove_prefix(1);
    address = address.substr(0, address.find_first_of("?#"));
    while (!address.empty() && isHTMLSpace(address.back()))
        address.remove_suffix(1);
    constexpr std::string_view fileName = "mraid.js";
    if (!address.ends_with(fileName))
        return false;
    return address.size() == fileName.size() || address[address.size() - fileName.size() - 1] == '/';
}

struct AttributeValue {
    // The value as written, quotes and all, and its text.
    std::size_t writtenBegin;
    std::size_t writtenEnd;
    std::string_view text;
};

struct StartTag {
    std::string name;
    // Just past the tag's ">", or the end of the text for a tag left open.
    std::size_t end;
    std::optional<AttributeValue> source;
};

AttributeValue readAttributeValue(std::string_view html, std::size_t position)
{
    if (position < html.size() && (html[position] == '"' || html[position] == '\'')) {
        auto close = html.find(html[position], position + 1);
        std::size_t textEnd = close == std::string_view::npos ? html.size() : close;
        std::size_t writtenEnd = close == std::string_view::npos ? html.size() : close + 1;
        return {position, writtenEnd, html.substr(position + 1, textEnd - position - 1)};
    }
    std::size_t end = position;
    while (end < html.size() && !isHTMLSpace(html[end]) && html[end] != '>')
        ++end;
    return {position, end, html.substr(position, end - position)};
}

// Reads a start tag from just past its "<", as the HTML tokenizer does: the name runs to white space,
// "/" or ">"; attribute names end at white space, "/", ">" or "="; values are quoted either way or
// run to white space or ">". The first of duplicate "src" attributes counts.
StartTag readStartTag(std::string_view html, std::size_t position)
{
    StartTag tag{{}, html.size(), std::nullopt};
    while (position < html.size() && !isHTMLSpace(html[position]) && html[position] != '/' &&
           html[position] != '>')
        tag.name += lowered(html[position++]);
    while (position < html.size()) {
        char character = html[position];
        if (isHTMLSpace(character) || character == '/') {
            ++position;
            continue;
        }
        if (character == '>') {
            tag.end = position + 1;
            return tag;
        }
        std::size_t nameBegin = position++;
        while (position < html.size() && !isHTMLSpace(html[position]) && html[position] != '/' &&
               html[position] != '>' && html[position] != '=')
            ++position;
        bool isSource = position - nameBegin == 3 && startsWithIgnoringCase(html, nameBegin, "src");
        std::size_t afterName = position;
        while (position < html.size() && isHTMLSpace(html[position]))
            ++position;
        if (position >= html.size() || html[position] != '=') {
            position = afterName;
            continue;
        }
        ++position;
        while (position < html.size() && isHTMLSpace(html[position]))
            ++position;
        auto value = readAttributeValue(html, position);
        position = value.writtenEnd;
        if (isSource && !tag.source)
            tag.source = value;
    }
    return tag;
}

// Elements whose contents the parser reads as text, not markup, up to their end tag.
bool hasTextContents(std::string_view name)
{
    for (std::string_view each :
         {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "plaintext"}) {
        if (name == each)
            return true;
    }
    return false;
}

std::string attributeText(const std::string& value)
{
    std::string text = "\"";
    for (char character : value) {
        if (character == '&')
            text += "&amp;";
        else if (character == '"')
            text += "&quot;";
        else
            text += character;
    }
    return text + "\"";
}

} // namespace

std::string DVAHTMLStringByPointingMRAIDReferences(std::string_view html, const std::string& MRAIDURL)
{
    std::string result;
    std::size_t copied = 0;
    std::size_t position = 0;
    while ((position = html.find('<', position)) != std::string_view::npos) {
        if (html.substr(position).starts_with("<!--")) {
            // "<!-->" and "<!--->" end where they begin.
            auto close = html.find("-->", position + 2);
            position = close == std::string_view::npos ? html.size() : close + 3;
            continue;
        }
        if (position + 1 >= html.size() || !isASCIILetter(html[position + 1])) {
            ++position;
            continue;
        }
        auto tag = readStartTag(html, position + 1);
        position = tag.end;
        if (tag.name == "script" && tag.source && namesMRAIDScript(tag.source->text)) {
            result.append(html.substr(copied, tag.source->writtenBegin - copied));
            result += attributeText(MRAIDURL);
            copied = tag.source->writtenEnd;
        }
        if (hasTextContents(tag.name))
            position = findIgnoringCase(html, position, "</" + tag.name);
    }
    result.append(html.substr(copied));
    return result;
}

std::string DVAMRAIDReplacementScript(const std::string& MRAIDURL)
{
    std::string script = kMRAIDReplacementScript;
    static constexpr std::string_view marker = "@MRAID_URL@";
    script.replace(script.find(marker), marker.size(), platform::toJson(platform::Value(MRAIDURL)));
    return script;
}

} // namespace ads
