// Lays out and draws texts once, off screen, so that the screen that first shows them does not pay for
// their first sight in the process: the faces that stand in for characters their font lacks are
// found, and their glyphs loaded, shaped, measured as labels measure them and rasterized at the scale
// the window draws at, into the caches that later layouts and frames share. It goes a slice at a time
// in idle turns of the main loop (after whatever else is ready), a slice ending once it has taken
// about 2 ms, so a frame or an input waits for one slice at most; once done it leaves the loop alone.
// Owned by whoever starts it; destroying it drops what is left. Or, for a screen about to show the
// texts, at once (warmNow). Main thread only.
#pragma once

#include "platform/ui/Font.h"

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

class TextWarmUp {
public:
    // Text a screen only measures in a font needs no glyphs drawn.
    enum class Use { Shown, Measured };
    struct Sample {
        std::string text;
        Font font;
        Use use{Use::Shown};
    };

    explicit TextWarmUp(std::vector<Sample>);
    // Lays out and draws the texts before returning.
    static void warmNow(std::vector<Sample>);
    ~TextWarmUp();
    TextWarmUp(const TextWarmUp&) = delete;
    TextWarmUp& operator=(const TextWarmUp&) = delete;

    bool isFinished() const { return m_source == 0; }

private:
    TextWarmUp() = default;
    static int runSlice(void* warmUp);
    // Lays out and draws the next few characters; answers whether any are left.
    bool warmNextPiece();

    std::vector<Sample> m_samples;
    std::size_t m_sample{0};
    std::size_t m_offset{0};
    unsigned m_source{0};
};

} // namespace platform
