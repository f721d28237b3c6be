/*
 * Checks that AudioSession keeps the category, options and volume the app sets, refuses an unknown
 * category and caps the volume. It also checks that changing the output route and posting an
 * interruption each post a notification from the session, in the order they happened.
 */
#include "platform/services/AudioSession.h"

#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(AudioSessionTest, RecordsWhatTheAppAsksAndReportsRouteChanges)
{
    AudioSession session;
    // An unknown category is refused and leaves the default category in place.
    EXPECT_TRUE(session.setCategoryWithOptions("NotACategory", 0).isError());
    EXPECT_EQ(session.category(), AudioSessionCategorySoloAmbient);
    EXPECT_FALSE(
        session.setCategoryWithOptions(AudioSessionCategoryAmbient, AudioSessionCategoryOptionMixWithOthers)
            .isError());
    EXPECT_EQ(session.categoryOptions(), AudioSessionCategoryOptionMixWithOthers);
    // A volume of 3 reads back as 1.0.
    session.setOutputVolume(3);
    EXPECT_EQ(session.outputVolume(), 1.0f);

    std::vector<std::string> notified;
    // With an empty name and the session as the object, the observer hears every notification the
    // session posts, as the expected list below shows.
    auto token = NotificationCenter::defaultCenter().addObserver(
        "", &session, [&](const Notification& notification) { notified.push_back(notification.name); });
    session.setCurrentRouteOutputPortTypes({AudioSessionPortHeadphones});
    session.postInterruption(true);
    EXPECT_EQ(notified, (std::vector<std::string>{AudioSession::routeChangeNotification,
                                                  AudioSession::interruptionNotification}));
    EXPECT_EQ(session.currentRouteOutputPortTypes(), (std::vector<std::string>{AudioSessionPortHeadphones}));
}

} // namespace
} // namespace platform
