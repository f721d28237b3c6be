#pragma once

// What a page gets from the SDK besides the MRAID implementation itself: its own references to
// "mraid.js" pointed at the implementation's address, in its HTML before it loads and by a script as
// its document changes. Any thread.

#include <string>
#include <string_view>

namespace ads {

// Points every script element of the page whose address names the file "mraid.js" (the last component
// of its path, whatever comes before it and whatever query or fragment follows) at `MRAIDURL`: those
// already there at once, and each one added or changed later as the document changes. Creatives
// write the reference as "mraid.js", "./mraid.js" or a full address; none of them is fetched. The
// address goes in as a string literal, never as script text. For document start, in the main frame.
std::string DVAMRAIDReplacementScript(const std::string& MRAIDURL);

// The HTML with the address of every script start tag whose first "src" names the file "mraid.js"
// (as above) replaced by `MRAIDURL`. The engine's preloader reads the HTML text ahead of the parser
// while an earlier script loads, before any script of ours could see the element, and would fetch the
// creative's relative "mraid.js" from the network. Comments and the contents of script elements are
// passed over as the HTML parser passes over them; everything else stays byte for byte.
std::string DVAHTMLStringByPointingMRAIDReferences(std::string_view html, const std::string& MRAIDURL);

} // namespace ads
