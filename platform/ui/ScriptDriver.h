// Drives the running application from a script file, one command a line, for the tour and the
// tests (`--script FILE`):
//   tap "Label"              the centre of the front-most view with that accessibility label
//                            (or button title, or label text)
//   tap X Y                  a point on the screen, in points
//   drag X1 Y1 X2 Y2         press, move and release
//   scroll X Y DY            a wheel scroll over the point
//   type "text"              typed into the key window's first responder (a tapped text field), or
//                            the page last tapped
//   wait MS                  let the run loop (animations, timers, network) go on that long
//   snapshot NAME.png        the screen, into the snapshot folder, and NAME.txt beside it: the texts
//                            it shows, one a line, "\t[cut]" after one cut short (ScreenTexts.h)
//   expect "Label"           wait until such a view is on screen
//   until "condition"        wait until the application's condition of that name holds (Condition)
//   # …                      a comment
// Commands run in order on the main loop. Before each one (but `wait`) the driver waits until no
// animation is unfinished, for `tap "Label"` and `expect` until the view is on screen, and for
// `snapshot` until the window is laid out and the pages on it have drawn (WindowHost), so a
// script says what it waits for instead of guessing how long. Waiting is bounded by a watchdog on the
// run loop's clock: a command still not ready when it expires fails. A command that fails stops the
// script and reports the line. Through the window host when there is one, else straight to the
// windows; with a window host on an X server, as real input made by the server (XTestInput.h), so
// that pages take taps, drags, the wheel and typing as a person's. The driver owns its pending step;
// destroying it cancels the step. Main thread only.
#pragma once

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Geometry.h"
#include "platform/runloop/Cancellable.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class WindowHost;
class XTestInput;

class ScriptDriver {
public:
    struct Command {
        enum class Kind { TapLabel, TapPoint, Drag, Scroll, Type, Wait, Snapshot, Expect, Until };
        Kind kind;
        int line{0};
        std::string text;
        std::vector<double> numbers;
    };

    // A yes-or-no the application answers for `until "NAME"`, for what no view on screen shows (an ad
    // loaded out of sight); known to scripts while the object lives. Main thread only.
    class Condition {
    public:
        Condition(std::string name, std::function<bool()> holds);
        ~Condition();
        Condition(const Condition&) = delete;
        Condition& operator=(const Condition&) = delete;

        // Whether the condition of that name holds; nothing when none has that name.
        static std::optional<bool> evaluate(const std::string& name);

    private:
        std::string m_name;
    };

    // Parses the whole script first, so a typo fails before anything runs.
    static ErrorOr<std::vector<Command>> parse(std::string_view script);
    static ErrorOr<std::unique_ptr<ScriptDriver>> load(const std::filesystem::path& script,
                                                       std::filesystem::path snapshotDirectory, WindowHost*);

    // How long a command may wait for its view and for animations to finish before it fails: long
    // enough for a first ad through a waterfall on a busy machine, which took over 15 s.
    static constexpr std::chrono::milliseconds defaultWatchdog{30'000};

    ScriptDriver(std::vector<Command>, std::filesystem::path snapshotDirectory, WindowHost*,
                 std::chrono::milliseconds watchdog = defaultWatchdog);
    ~ScriptDriver();

    ScriptDriver(const ScriptDriver&) = delete;
    ScriptDriver& operator=(const ScriptDriver&) = delete;

    // Runs the commands; `finished` hears whether all of them succeeded. It may destroy the driver.
    void start(std::function<void(bool success)> finished);

    // Runs one command now, ready or not; the error says what went wrong.
    ErrorOr<void> perform(const Command&);

private:
    void schedule(std::chrono::milliseconds delay);
    void runNext();
    void finish(bool success);
    void fail(const Error&);
    // What the command still waits for ("animations to finish", a view), or nothing when it may run.
    std::optional<std::string> awaited(const Command&) const;
    // Where a pointer command puts the pointer down (a tap's point, a drag's start); nothing for other
    // commands, or a label no view has.
    std::optional<Point> pointerPoint(const Command&) const;
    // The X server's real input for the window host's window, so taps, drags, wheel scrolls and
    // typing reach web pages as a person's do; null without one.
    XTestInput* realInput() const;
    void tapAt(const Point&);
    void press(const Point&);
    void move(const Point&);
    void release(const Point&);

    std::vector<Command> m_commands;
    size_t m_next{0};
    std::filesystem::path m_snapshotDirectory;
    WindowHost* m_host{nullptr};
    std::function<void(bool)> m_finished;
    double m_touchTime{0};
    std::chrono::milliseconds m_watchdog;
    // When the next command started waiting, on the run loop's clock.
    std::optional<int64_t> m_waitingSince;
    // The one step scheduled on the run loop; cancelled with the driver.
    Cancellable m_pendingStep;
};

} // namespace platform
