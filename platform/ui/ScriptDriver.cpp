/*
 * Runs a line-based test script against the app. parse turns each line into a Command, and start
 * schedules runNext on the main run loop, one step at a time. Before each command, awaited reports
 * what it still needs: finished animations, a labelled view, a window ready to draw or take the
 * pointer, or a registered condition holding. The driver polls every commandSpacing until the
 * watchdog expires, then performs the command and schedules the next. Input goes through the
 * host's real input when it has one, else through the window host, else straight to the front
 * window. The finished callback receives success or the first failure.
 */
#include "platform/ui/ScriptDriver.h"

#include "platform/foundation/FileManager.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/ScreenTexts.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"
#include "platform/ui/XTestInput.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace platform {

namespace {

// Time between commands, so each one's redraw and follow-up work (an animation it starts on the next
// pass of the loop) begin before the next is checked; also how often a waiting command looks again.
constexpr std::chrono::milliseconds commandSpacing(50);
// A drag sends this many evenly spaced moves between press and release: from (0,0) to (80,0) it
// moves 10 points each step and ends on (80,0).
constexpr int dragSteps = 8;

// The line number goes into the error's code as well as its message.
Error scriptError(int line, const std::string& problem)
{
    return Error("platform.ui.script", line, "line " + std::to_string(line) + ": " + problem);
}

// Words, with "double quoted" runs kept as one.
std::vector<std::string> words(std::string_view line)
{
    std::vector<std::string> result;
    size_t index = 0;
    while (index < line.size()) {
        while (index < line.size() && std::isspace(static_cast<unsigned char>(line[index])))
            ++index;
        if (index >= line.size())
            break;
        // An unclosed quote runs to the end of the line. A closed quote ends the word even without
        // a following space, so "a b"c gives the two words a b and c.
        if (line[index] == '"') {
            size_t end = line.find('"', index + 1);
            if (end == std::string_view::npos)
                end = line.size();
            result.emplace_back(line.substr(index + 1, end - index - 1));
            index = end + 1;
            continue;
        }
        size_t end = index;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])))
            ++end;
        result.emplace_back(line.substr(index, end - index));
        index = end;
    }
    return result;
}

std::optional<double> number(const std::string& text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only text that is wholly a finite number is accepted: "12px", "inf" and "nan" are all
    // refused.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

View* findLabelled(const std::string& label)
{
    auto windows = Application::shared().windows();
    // The last window in windows() is searched first, so a label in a later window wins over one
    // in an earlier window.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (View* view = (*it)->viewWithAccessibilityLabel(label))
            return view;
    }
    return nullptr;
}

Window* frontWindowAt(const Point& point)
{
    auto windows = Application::shared().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->frame().contains(point))
            return *it;
    }
    return nullptr;
}

// Registered conditions, keyed by name. A second Condition with the same name replaces the first
// one's function, and destroying either Condition erases the entry.
std::map<std::string, std::function<bool()>>& conditions()
{
    static std::map<std::string, std::function<bool()>> registered;
    return registered;
}

} // namespace

ScriptDriver::Condition::Condition(std::string name, std::function<bool()> holds) : m_name(std::move(name))
{
    MAIN_THREAD_ONLY();
    conditions()[m_name] = std::move(holds);
}

ScriptDriver::Condition::~Condition()
{
    conditions().erase(m_name);
}

std::optional<bool> ScriptDriver::Condition::evaluate(const std::string& name)
{
    MAIN_THREAD_ONLY();
    auto found = conditions().find(name);
    if (found == conditions().end())
        return std::nullopt;
    // An unknown name gives nullopt, so callers can tell a missing condition apart from one that
    // is false.
    return found->second();
}

ErrorOr<std::vector<ScriptDriver::Command>> ScriptDriver::parse(std::string_view script)
{
    std::vector<Command> commands;
    std::istringstream lines{std::string(script)};
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        auto parts = words(line);
        // Blank lines and lines whose first word starts with # are skipped but still counted, so
        // error line numbers match the file.
        if (parts.empty() || parts[0].starts_with('#'))
            continue;
        const std::string& verb = parts[0];
        Command command{Command::Kind::Wait, lineNumber, {}, {}};
        // Requires exactly count words after the verb and appends each one, parsed as a number, to
        // the command.
        auto numbers = [&](size_t count) -> ErrorOr<void> {
            if (parts.size() != count + 1)
                return scriptError(lineNumber, verb + " takes " + std::to_string(count) + " numbers");
            for (size_t index = 1; index <= count; ++index) {
                auto value = number(parts[index]);
                if (!value)
                    return scriptError(lineNumber, "\"" + parts[index] + "\" is no number");
                command.numbers.push_back(*value);
            }
            return {};
        };
        // One word after tap is a label; anything else must be two coordinates. For example, "tap
        // Done" taps a label and "tap 10 20" taps a point.
        if (verb == "tap" && parts.size() == 2) {
            command.kind = Command::Kind::TapLabel;
            command.text = parts[1];
        } else if (verb == "tap") {
            command.kind = Command::Kind::TapPoint;
            TRY(numbers(2));
        } else if (verb == "drag") {
            command.kind = Command::Kind::Drag;
            TRY(numbers(4));
        } else if (verb == "scroll") {
            command.kind = Command::Kind::Scroll;
            TRY(numbers(3));
        } else if (verb == "wait") {
            command.kind = Command::Kind::Wait;
            TRY(numbers(1));
            // The value is the delay in milliseconds before the next command.
            if (command.numbers[0] < 0)
                return scriptError(lineNumber, "a wait cannot be negative");
        } else if (verb == "type" && parts.size() == 2) {
            command.kind = Command::Kind::Type;
            command.text = parts[1];
        } else if (verb == "until" && parts.size() == 2) {
            command.kind = Command::Kind::Until;
            command.text = parts[1];
        } else if ((verb == "snapshot" || verb == "expect") && parts.size() == 2) {
            command.kind = verb == "snapshot" ? Command::Kind::Snapshot : Command::Kind::Expect;
            command.text = parts[1];
            // Snapshots stay inside their folder.
            if (verb == "snapshot" &&
                (command.text.find('/') != std::string::npos || command.text.starts_with('.')))
                return scriptError(lineNumber, "a snapshot is a plain file name");
        } else {
            // Any other verb, or a known verb with the wrong number of words, is refused with the
            // whole line quoted.
            return scriptError(lineNumber, "unknown command \"" + line + "\"");
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

ErrorOr<std::unique_ptr<ScriptDriver>> ScriptDriver::load(const std::filesystem::path& script,
                                                          std::filesystem::path snapshotDirectory,
                                                          WindowHost* host)
{
    // A read or parse failure comes back as an error before any driver exists.
    auto text = TRY(readFile(script));
    auto commands = TRY(parse(text));
    return std::make_unique<ScriptDriver>(std::move(commands), std::move(snapshotDirectory), host);
}

ScriptDriver::ScriptDriver(std::vector<Command> commands, std::filesystem::path snapshotDirectory,
                           WindowHost* host, std::chrono::milliseconds watchdog)
    : m_commands(std::move(commands)), m_snapshotDirectory(std::move(snapshotDirectory)), m_host(host),
      m_watchdog(watchdog)
{
}

ScriptDriver::~ScriptDriver()
{
    // Cancelling the pending step keeps the loop from calling runNext on a destroyed driver.
    m_pendingStep.cancel();
}

void ScriptDriver::start(std::function<void(bool)> finished)
{
    MAIN_THREAD_ONLY();
    m_finished = std::move(finished);
    // Restarting resets progress and the watchdog clock; the first command then waits one spacing.
    m_next = 0;
    m_waitingSince.reset();
    schedule(commandSpacing);
}

void ScriptDriver::schedule(std::chrono::milliseconds delay)
{
    // At most one step is pending: each new schedule cancels the earlier one.
    m_pendingStep.cancel();
    m_pendingStep = RunLoop::main().performAfterDelay(delay, [this] { runNext(); });
}

void ScriptDriver::finish(bool success)
{
    // The callback may destroy the driver: nothing of it is touched afterwards.
    if (auto finished = std::move(m_finished))
        finished(success);
}

void ScriptDriver::fail(const Error& error)
{
    std::fprintf(stderr, "Script: %s\n", error.localizedDescription().c_str());
    finish(false);
}

// Answers what the command still waits for, worded for the watchdog's message, or nullopt when it
// may run now. A wait command never waits here.
std::optional<std::string> ScriptDriver::awaited(const Command& command) const
{
    if (command.kind == Command::Kind::Wait)
        return std::nullopt;
    if (Animation::hasUnfinishedAnimations())
        return std::string("animations to finish");
    bool needsView = command.kind == Command::Kind::TapLabel || command.kind == Command::Kind::Expect;
    if (needsView && !findLabelled(command.text))
        return "a view labelled \"" + command.text + "\"";
    // Checked only with a mapped host; without one, the snapshot is rendered directly.
    if (command.kind == Command::Kind::Snapshot && m_host && m_host->isMapped() &&
        !m_host->isReadyForSnapshot())
        return std::string("the window to be laid out and its pages drawn");
    // The server's pointer lands on whatever GTK has placed where it goes: the pages must be where
    // their views now are, and the one under the pointer ready to take it.
    auto pointer = pointerPoint(command);
    if (pointer && realInput() && m_host->isMapped() &&
        (!m_host->isReadyForSnapshot() || !m_host->pointerReachesWhatIsShownAt(*pointer)))
        return std::string("the window to be laid out and its pages placed");
    // An unknown condition runs at once, and fails there.
    if (command.kind == Command::Kind::Until && Condition::evaluate(command.text) == false)
        return "\"" + command.text + "\"";
    return std::nullopt;
}

void ScriptDriver::runNext()
{
    if (m_next >= m_commands.size()) {
        finish(true);
        return;
    }
    const Command& command = m_commands[m_next];
    if (auto waitingFor = awaited(command)) {
        int64_t now = Clock::current().monotonicMilliseconds();
        // The watchdog clock starts at this command's first unmet check and resets once the
        // command runs, so each command gets the full watchdog. With 10000 ms, a label that
        // appears after 9950 ms still passes.
        if (!m_waitingSince)
            m_waitingSince = now;
        if (now - *m_waitingSince < m_watchdog.count()) {
            schedule(commandSpacing);
            return;
        }
        fail(scriptError(command.line, "still waiting for " + *waitingFor + " after " +
                                           std::to_string(m_watchdog.count()) + " ms"));
        return;
    }
    m_waitingSince.reset();
    ++m_next;
    auto result = perform(command);
    if (result.isError()) {
        fail(result.error());
        return;
    }
    auto delay = commandSpacing;
    // A wait replaces the usual spacing with its own delay, so wait 0 schedules the next command
    // at once.
    if (command.kind == Command::Kind::Wait)
        delay = std::chrono::milliseconds(static_cast<int64_t>(command.numbers[0]));
    schedule(delay);
}

void ScriptDriver::press(const Point& point)
{
    // Touch times are in seconds. Each move and the release add 16 ms, so a tap releases 0.016 s
    // after its press and a drag of eight steps releases 0.144 s after it.
    m_touchTime = Clock::current().monotonicMilliseconds() / 1000.0;
    // Real input is tried first, then the window host, then the front window under the point; a
    // point outside every window is dropped.
    if (auto* input = realInput())
        return input->press(point);
    if (m_host) {
        m_host->pointerPressed(point);
        return;
    }
    if (Window* window = frontWindowAt(point))
        window->sendTouch(TouchPhase::Began, point, m_touchTime);
}

void ScriptDriver::move(const Point& point)
{
    m_touchTime += 0.016;
    if (auto* input = realInput())
        return input->move(point);
    if (m_host) {
        m_host->pointerMoved(point);
        return;
    }
    if (Window* window = frontWindowAt(point))
        window->sendTouch(TouchPhase::Moved, point, m_touchTime);
}

void ScriptDriver::release(const Point& point)
{
    m_touchTime += 0.016;
    if (auto* input = realInput())
        return input->release(point);
    if (m_host) {
        m_host->pointerReleased(point);
        return;
    }
    if (Window* window = frontWindowAt(point))
        window->sendTouch(TouchPhase::Ended, point, m_touchTime);
}

XTestInput* ScriptDriver::realInput() const
{
    return m_host ? m_host->realInput() : nullptr;
}

std::optional<Point> ScriptDriver::pointerPoint(const Command& command) const
{
    const auto& numbers = command.numbers;
    switch (command.kind) {
    case Command::Kind::TapLabel: {
        View* view = findLabelled(command.text);
        if (!view)
            return std::nullopt;
        // The view's centre in window coordinates, shifted by its root view's frame into screen
        // points.
        Point inWindow = view->convertPointToView(view->bounds().center(), nullptr);
        Rect frame = view->rootView().frame();
        return Point{inWindow.x + frame.x(), inWindow.y + frame.y()};
    }
    case Command::Kind::TapPoint:
    case Command::Kind::Drag:
    case Command::Kind::Scroll:
        // For drags and scrolls, the pointer starts at the first two numbers.
        return Point{numbers[0], numbers[1]};
    default:
        return std::nullopt;
    }
}

void ScriptDriver::tapAt(const Point& point)
{
    press(point);
    release(point);
}

ErrorOr<void> ScriptDriver::perform(const Command& command)
{
    const auto& numbers = command.numbers;
    switch (command.kind) {
    case Command::Kind::TapLabel: {
        auto point = pointerPoint(command);
        if (!point)
            return scriptError(command.line, "no view labelled \"" + command.text + "\"");
        tapAt(*point);
        return {};
    }
    case Command::Kind::TapPoint:
        tapAt({numbers[0], numbers[1]});
        return {};
    case Command::Kind::Drag: {
        Point from{numbers[0], numbers[1]};
        Point to{numbers[2], numbers[3]};
        press(from);
        // Steps 1 through dragSteps end exactly on the target point, and the release is then sent
        // at that same point.
        for (int step = 1; step <= dragSteps; ++step) {
            double fraction = static_cast<double>(step) / dragSteps;
            move({from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction});
        }
        release(to);
        return {};
    }
    case Command::Kind::Scroll: {
        Point point{numbers[0], numbers[1]};
        if (auto* input = realInput()) {
            // Whole notches of the wheel, at least one.
            auto notches = static_cast<int>(std::lround(numbers[2] / WindowHost::wheelStep));
            input->scroll(point, notches ? notches : (numbers[2] < 0 ? -1 : 1));
        } else if (m_host) {
            m_host->scroll(point, 0, numbers[2]);
        } else if (Window* window = frontWindowAt(point)) {
            window->sendScroll(point, 0, numbers[2]);
        }
        return {};
    }
    case Command::Kind::Type: {
        Window* window = Application::shared().keyWindow();
        bool pageTakesKeys = m_host && m_host->pageHasKeyboardFocus();
        // Typing needs either a page with keyboard focus or a key window with a first responder.
        if (!pageTakesKeys && (!window || !window->currentFirstResponder()))
            return scriptError(command.line, "nothing takes typed text");
        if (auto* input = realInput()) {
            input->type(command.text);
            return {};
        }
        window->insertText(command.text);
        return {};
    }
    case Command::Kind::Wait:
        return {};
    case Command::Kind::Snapshot: {
        std::filesystem::path path = m_snapshotDirectory / command.text;
        std::error_code ignored;
        // Creation errors are ignored; a folder that cannot be made shows up as the snapshot's
        // write error.
        std::filesystem::create_directories(m_snapshotDirectory, ignored);
        // A mapped host snapshots what it shows; otherwise the screen renderer draws the windows
        // itself.
        auto written = m_host && m_host->isMapped() ? m_host->snapshot(path) : ScreenRenderer::snapshot(path);
        if (written.isError())
            return scriptError(command.line, written.error().localizedDescription());
        // What the picture shows as text, for readers that cannot read pixels.
        auto texts = writeFileAtomically(std::filesystem::path(path).replace_extension(".txt"),
                                         describeScreenTexts(visibleScreenTexts()));
        if (texts.isError())
            return scriptError(command.line, texts.error().localizedDescription());
        // Printed to standard output, so whoever runs the script can find each snapshot.
        std::printf("snapshot %s\n", path.c_str());
        return {};
    }
    case Command::Kind::Expect:
        if (!findLabelled(command.text))
            return scriptError(command.line, "expected a view labelled \"" + command.text + "\"");
        return {};
    case Command::Kind::Until:
        // awaited has already waited out an explicit false, so here an unknown name, or a
        // condition that does not hold, fails the command.
        if (Condition::evaluate(command.text) != true)
            return scriptError(command.line, "no condition \"" + command.text + "\" holds");
        return {};
    }
    return {};
}

} // namespace platform
