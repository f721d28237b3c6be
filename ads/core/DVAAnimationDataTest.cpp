/*
 * Checks the animation reader by parsing JSON cases, turning the records into one text line each
 * and comparing the lines. A separate test checks that the record limit holds. describeRect prints
 * numbers through the platform's value-to-string conversion, so the expectations use its forms,
 * such as "1" and "80.5". The helpers only format; every decision under test is made by
 * animationsDataFromAnimations.
 */
#include "ads/core/DVAAnimationData.h"

#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ads {
namespace {

std::string describeRect(const platform::Rect& rect)
{
    // Numbers print as the platform prints a value, so whole numbers show no decimal point in the
    // expected lines.
    auto number = [](double value) { return platform::Value(value).stringValue(); };
    return "(" + number(rect.x()) + "," + number(rect.y()) + "," + number(rect.width()) + "," +
           number(rect.height()) + ")";
}

// "video <initial> <final>" or "store <product> <request id or -> <initial> <final>".
std::vector<std::string> describeRecords(const std::vector<DVAAnimationData::Record>& records)
{
    std::vector<std::string> lines;
    for (const auto& record : records) {
        // A record holds one of only two types, so anything that is not video is read as store
        // with std::get.
        if (const auto* video = std::get_if<DVAVideoAnimationData>(&record)) {
            lines.push_back("video " + describeRect(video->initialVideoFrame) + " " +
                            describeRect(video->finalVideoFrame));
            continue;
        }
        const auto& store = std::get<DVAStoreKitProductAnimationData>(record);
        // An absent request ID prints as "-", which the store cases expect when "request_id" is
        // missing or is not a string.
        lines.push_back("store " + store.productIdentifier + " " +
                        store.dismissalNotificationRequestIdentifier.value_or("-") + " " +
                        describeRect(store.initialStoreKitFrame) + " " +
                        describeRect(store.finalStoreKitFrame));
    }
    return lines;
}

std::vector<std::string> recordsFromJSON(const std::string& json)
{
    auto animations = platform::parseJson(json);
    // Each case's text must be a JSON array, since the next line reads the result as one.
    EXPECT_FALSE(animations.isError()) << json;
    return describeRecords(DVAAnimationData::animationsDataFromAnimations(*animations->asArray()));
}

TEST(DVAAnimationDataTest, ReadsEachAnimationsBoxesByItsType)
{
    struct Case {
        std::string animations;
        std::vector<std::string> records;
    };
    // Each case gives the JSON sent and the lines expected, in order; an empty list means no entry
    // made a record.
    const std::vector<Case> cases{
        {R"([{"type":"video","initial_video_box":{"x":1,"y":2,"w":30,"h":40},
                            "final_video_box":{"x":5,"y":6,"w":70,"h":80.5}}])",
         {"video (1,2,30,40) (5,6,70,80.5)"}},
        // The current frame wins over numbers in the same box; a missing box is a zero rectangle.
        {R"([{"type":"video","initial_video_box":{"use_current_frame":true,"x":10}}])",
         {"video (-1,-1,-1,-1) (0,0,0,0)"}},
        {R"([{"type":"video","final_video_box":{"use_current_frame":false}}])",
         {"video (0,0,0,0) (-1,-1,-1,-1)"}},
        // Absent numbers read as 0; numbers written as text are read as the platform reads them.
        {R"([{"type":"video","initial_video_box":{"x":3},"final_video_box":{"w":"12","h":"4.5px"}}])",
         {"video (3,0,0,0) (0,0,12,4.5)"}},
        {R"([{"type":"video"}, {"type":"in_app_store","product_id":42,"initial_app_store_box":{"x":1}}])",
         {}},
        {R"([{"type":"in_app_store","product_id":"42","request_id":"r7",
              "initial_app_store_box":{"x":0,"y":50,"w":320,"h":200},"final_app_store_box":{"use_current_frame":1}}])",
         {"store 42 r7 (0,50,320,200) (-1,-1,-1,-1)"}},
        {R"([{"type":"in_app_store","product_id":"42","request_id":7,"final_app_store_box":{"h":9}}])",
         {"store 42 - (0,0,0,0) (0,0,0,9)"}},
        // A store animation needs one of its boxes as a dictionary.
        {R"([{"type":"in_app_store","product_id":"42","initial_app_store_box":5,"final_app_store_box":[1]}])",
         {}},
        {R"([{"type":"in_app_store","initial_app_store_box":{"x":1}}])", {}},
        // Numbers no float holds make no record.
        {R"([{"type":"video","initial_video_box":{"x":1e39}}, {"type":"video","final_video_box":{"y":-1e300}}])",
         {}},
        // Other entries are skipped and the order is kept.
        {R"([{"type":"in_app_store","product_id":"1","initial_app_store_box":{}}, 7, "video", {"type":"fade"},
             {"initial_video_box":{}}, {"type":"video","initial_video_box":{"x":2}}])",
         {"store 1 - (0,0,0,0) (0,0,0,0)", "video (2,0,0,0) (0,0,0,0)"}},
        {"[]", {}},
    };
    // SCOPED_TRACE puts the case's JSON into any failure report, so a failing case can be told
    // from the others.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.animations);
        EXPECT_EQ(recordsFromJSON(testCase.animations), testCase.records);
    }
}

TEST(DVAAnimationDataTest, KeepsAtMostTheCappedNumberOfRecords)
{
    platform::Array animations;
    // A skipped first entry shows that only entries that make records count toward the cap.
    animations.push_back(platform::Dictionary{{"type", "fade"}});
    // Six more entries than the cap are added, each tagged by its index in x, so the kept records
    // can be told from the dropped ones.
    for (std::size_t index = 0; index < DVAAnimationData::kMaximumAnimations + 6; ++index)
        animations.push_back(platform::Dictionary{
            {"type", "video"},
            {"initial_video_box", platform::Dictionary{{"x", static_cast<int64_t>(index)}}}});
    auto records = DVAAnimationData::animationsDataFromAnimations(animations);
    // ASSERT stops the test here, so back() below never runs on a list of the wrong size.
    ASSERT_EQ(records.size(), DVAAnimationData::kMaximumAnimations);
    // The skipped entry comes first, so the last kept record is the one with index 63, the cap of
    // 64 minus 1; a larger x here would mean the cap was overrun.
    EXPECT_EQ(std::get<DVAVideoAnimationData>(records.back()).initialVideoFrame.x(),
              static_cast<double>(DVAAnimationData::kMaximumAnimations - 1));
}

} // namespace
} // namespace ads
