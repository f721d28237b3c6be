/*
 * Checks the CSI handler with a fake timings object that keeps timestamps in a map and logs every
 * other call as a text line. The handler reaches that object through a weakable delegate that the
 * fixture points at it. Each test sends "instrument" URLs, then compares the stored timestamps and
 * the logged lines.
 */
#include "ads/core/DVACSIDMSGHandler.h"

#include "ads/core/DVARecordingDMSGTargets.h"

#include <gtest/gtest.h>

#include <map>

namespace ads {
namespace {

class RecordingTimings final : public DVACSIDMSGTimings {
public:
    void setTimestampForLabel(int64_t timestamp, const std::string& label) override
    {
        timestamps[label] = timestamp;
    }
    int64_t timestampForLabel(const std::string& label) const override
    {
        auto found = timestamps.find(label);
        // This keeps the interface's rule that an unknown label reads as 0, which the handler
        // relies on to skip timing.
        return found == timestamps.end() ? 0 : found->second;
    }
    void addCompletedVariableForAction(const std::string& action, const std::string& name, double start,
                                       double length) override
    {
        // Seconds print through the platform's number formatting, which gives "1" and "0.75" in
        // the expectations.
        calls.push_back(action + " variable " + name + " " + platform::Value(start).stringValue() + " " +
                        platform::Value(length).stringValue());
    }
    void addExperimentIDForAction(const std::string& action, const std::string& experimentID) override
    {
        calls.push_back(action + " experiment " + experimentID);
    }
    void setCustomizedParameterValueForKeyForAction(const std::string& action, const std::string& value,
                                                    const std::string& key) override
    {
        calls.push_back(action + " extra " + key + "=" + value);
    }

    std::map<std::string, int64_t> timestamps;
    std::vector<std::string> calls;
};

// The delegate derives from platform::Weakable so that the fixture can pass its address as the
// handler's weak delegate.
class Delegate final : public platform::Weakable, public DVACSIDMSGHandlerDelegate {
public:
    DVACSIDMSGTimings* CSIForDMSGHandler(DVACSIDMSGHandler&) override { return timings; }
    DVACSIDMSGTimings* timings{nullptr};
};

class DVACSIDMSGHandlerTest : public testing::Test {
protected:
    // The delegate hands out the fixture's own timings; a test sets this to null to leave the
    // handler with no CSI object.
    DVACSIDMSGHandlerTest() { m_delegate.timings = &m_timings; }
    bool send(const std::string& query)
    {
        return m_handler.handleRequest(platform::URL::parse("dmsg://ad/instrument?" + query).value(),
                                       &m_adView);
    }

    RecordingTimings m_timings;
    Delegate m_delegate;
    DVARecordingDMSGAdView m_adView;
    // The handler is declared last, so it is built after the delegate it refers to, since members
    // are built in declaration order.
    DVACSIDMSGHandler m_handler{&m_delegate};
};

TEST_F(DVACSIDMSGHandlerTest, ATickIsStoredAndTimedFromItsStartLabel)
{
    m_timings.timestamps = {{"native:view_create", 1000}, {"page_start", 2500}};
    // render is timed from the default start label: 1000 to 1750 gives 1 and 0.75 seconds.
    EXPECT_TRUE(send("action=tick&label=render&timestamp=1750"));
    EXPECT_TRUE(send("action=tick&label=paint&start_label=page_start&timestamp=3000"));
    // The tick at 2000 comes before its start of 2500, so it is stored but not timed.
    EXPECT_TRUE(send("action=tick&label=early&start_label=page_start&timestamp=2000"));
    // An unknown start label reads as 0, so this tick is only stored.
    EXPECT_TRUE(send("action=tick&label=orphan&start_label=unknown&timestamp=4000"));
    EXPECT_EQ(m_timings.calls,
              (std::vector<std::string>{"make_wv variable render 1 0.75", "make_wv variable paint 2.5 0.5"}));
    EXPECT_EQ(m_timings.timestamps.at("early"), 2000) << "an early tick is stored but not timed";
    EXPECT_EQ(m_timings.timestamps.at("orphan"), 4000);
}

TEST_F(DVACSIDMSGHandlerTest, ATickNeedsItsLabelAndAPositiveTimestamp)
{
    for (const char* query :
         {"action=tick&timestamp=5", "action=tick&label=a", "action=tick&label=a&timestamp=0",
          "action=tick&label=a&timestamp=soon", "action=tick&label=a&timestamp=-5"}) {
        SCOPED_TRACE(query);
        // Each message is still taken by the handler, just not recorded.
        EXPECT_TRUE(send(query));
    }
    EXPECT_TRUE(m_timings.timestamps.empty());
}

TEST_F(DVACSIDMSGHandlerTest, TicksFarApartInTheSixtyFourBitRangeAreNotTimed)
{
    // Before ticks had to be positive, this pair subtracted to more than the 64-bit range holds.
    EXPECT_TRUE(send("action=tick&label=far_past&timestamp=-9223372036854775807"));
    // far_past was refused as negative, so its label reads as 0, and this tick is stored but not
    // timed.
    EXPECT_TRUE(send("action=tick&label=far_future&start_label=far_past&timestamp=9223372036854775807"));
    m_timings.timestamps["native_past"] = -9223372036854775807;
    // A negative start placed straight into the map is refused by the check that the start be
    // positive.
    EXPECT_TRUE(send("action=tick&label=late&start_label=native_past&timestamp=9223372036854775807"));
    EXPECT_TRUE(m_timings.calls.empty());
    EXPECT_FALSE(m_timings.timestamps.count("far_past"));
}

TEST_F(DVACSIDMSGHandlerTest, ExperimentsAndExtrasGoToTheMakeWebViewRecorder)
{
    send("action=experiment&value=e42");
    send("action=experiment");
    send("action=extra&name=k&value=v");
    send("action=extra&name=k");
    // An action with no entry in the sub-action table is taken and recorded nowhere.
    send("action=unheard_of&value=x");
    // Only the complete experiment and the complete extra reach the recorder.
    EXPECT_EQ(m_timings.calls, (std::vector<std::string>{"make_wv experiment e42", "make_wv extra k=v"}));
}

TEST_F(DVACSIDMSGHandlerTest, WithoutACSIObjectEverythingIsDropped)
{
    m_delegate.timings = nullptr;
    EXPECT_TRUE(send("action=tick&label=a&timestamp=5"));
    // A handler with a null delegate finds no CSI object at all.
    DVACSIDMSGHandler orphan{nullptr};
    EXPECT_TRUE(orphan.handleRequest(
        platform::URL::parse("dmsg://ad/instrument?action=experiment&value=1").value(), &m_adView));
    EXPECT_TRUE(m_timings.timestamps.empty());
    EXPECT_TRUE(m_timings.calls.empty());
}

} // namespace
} // namespace ads
