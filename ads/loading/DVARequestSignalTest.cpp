/*
 * Checks how a routine's answer becomes the signal dictionary, and that a routine is primed once
 * with the SDK version and told the server switch on every read. FixedRoutine records each priming
 * and each enabled flag it is given. The fixture puts the built-in routine back after each test.
 */
#include "ads/loading/DVARequestSignal.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVARequest.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Answers with a fixed text, recording how it was primed and asked.
class FixedRoutine : public DVARequestSignalRoutine {
public:
    explicit FixedRoutine(std::optional<std::string> answer) : m_answer(std::move(answer)) {}

    // Each priming is appended, so a second priming would show up as a second entry.
    void prime(const std::string& sdkVersion) override { primings.push_back(sdkVersion); }
    bool fill(std::string& signal, bool enabled) override
    {
        enabledFlags.push_back(enabled);
        if (!m_answer)
            return false;
        signal = *m_answer;
        return true;
    }

    std::vector<std::string> primings;
    std::vector<bool> enabledFlags;

private:
    std::optional<std::string> m_answer;
};

class DVARequestSignalTest : public testing::Test {
protected:
    // Restores the built-in routine so a FixedRoutine from this test never answers in a later one.
    ~DVARequestSignalTest() override { DVASetRequestSignalRoutineForTesting(nullptr); }

    DVAScopedSettings m_settings;
};

TEST_F(DVARequestSignalTest, OnlyOneWellFormedEntryBecomesADictionary)
{
    struct Case {
        std::optional<std::string> routineAnswer;
        std::optional<platform::Dictionary> expected;
    };
    const std::vector<Case> cases{
        {"ms=AbC-12_x", platform::Dictionary{{"ms", "AbC-12_x"}}},
        {std::nullopt, std::nullopt},
        {"ms=", std::nullopt},
        {"=AbC", std::nullopt},
        {"ms", std::nullopt},
        {"ms=a=b", std::nullopt},
        {"", std::nullopt},
    };
    // Each row installs a fresh routine, so every row is primed anew and parsed on its own answer.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.routineAnswer.value_or("<no answer>"));
        DVASetRequestSignalRoutineForTesting(std::make_shared<FixedRoutine>(row.routineAnswer));
        EXPECT_EQ(DVACreateRdiimSignalDictionary(), row.expected);
    }
}

TEST_F(DVARequestSignalTest, PrimedOnceWithTheSDKVersionAndSwitchedByTheServer)
{
    auto routine = std::make_shared<FixedRoutine>("ms=1");
    DVASetRequestSignalRoutineForTesting(routine);
    (void)DVACreateRdiimSignalDictionary();
    // The switch is stored as text; the expected flags show "0" read as off and "YES" as on.
    DVASetSettingsObject("dvas:rdiim_signal", "0");
    (void)DVACreateRdiimSignalDictionary();
    DVASetSettingsObject("dvas:rdiim_signal", "YES");
    (void)DVACreateRdiimSignalDictionary();

    // Three reads with no routine swap in between give exactly one priming.
    EXPECT_EQ(routine->primings, (std::vector<std::string>{DVARequest::sdkVersion()}));
    EXPECT_EQ(routine->enabledFlags, (std::vector<bool>{true, false, true}));
}

} // namespace
} // namespace ads
