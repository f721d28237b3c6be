// The device's screen, window and capability signals: what start-up reads once from the window
// layer, and what is measured again before each request.

#include "ads/foundation/DVADevice.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAOrientation.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/URL.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <set>

namespace ads {

namespace {

// Probed for DVADevice::bookstores(): the platform's book store and an e-book reader app's home.
constexpr const char* kDVAPlatformBookstoreURL = "itms-books://";
constexpr const char* kDVAReaderAppURL = "ebookreader://home";

bool isLandscapeOrientation(int64_t orientation)
{
    return orientation == 3 || orientation == 4;
}

platform::Rect exchangingWidthAndHeight(const platform::Rect& rect)
{
    // The origin is dropped: {10, 20, 320, 480} gives {0, 0, 480, 320}.
    return {0, 0, rect.size.height, rect.size.width};
}

platform::Size exchangingWidthAndHeight(const platform::Size& size)
{
    return {size.height, size.width};
}

std::set<std::string> queriesSchemes()
{
    std::set<std::string> schemes;
    const auto* listed = platform::Bundle::main().objectForInfoDictionaryKey("LSApplicationQueriesSchemes");
    // A missing or non-array entry gives an empty set, so from 9.0 on every probe answers false.
    // Non-string entries are skipped.
    if (!listed || !listed->isArray())
        return schemes;
    for (const auto& scheme : *listed->asArray()) {
        if (scheme.isString())
            schemes.insert(*scheme.asString());
    }
    return schemes;
}

bool canOpenURLString(const std::string& urlString, const std::set<std::string>& listedSchemes)
{
    auto url = platform::URL::parse(urlString);
    // A string that does not parse, or that has no scheme, answers false without asking the
    // platform.
    if (url.isError() || url->scheme().empty())
        return false;
    // The platform refuses to answer for schemes the app did not declare.
    if (platform::Device::current().isOperatingSystemAtLeastVersion({9, 0, 0}) &&
        !listedSchemes.contains(url->scheme()))
        return false;
    return platform::Application::shared().canOpenURL(*url);
}

} // namespace

void DVADevice::cacheStaticParameters()
{
    // Off the main thread, or on a second call, it returns without setting anything.
    if (!platform::isMainThread() || m_hasCachedStaticParameters.load())
        return;
    auto& screen = platform::Screen::main();
    auto& device = platform::Device::current();
    auto& application = platform::Application::shared();

    StaticParameters facts;
    facts.infoPlist = platform::Bundle::main().infoDictionary();
    facts.deviceModel = device.model();
    facts.userInterfaceIdiomIsPhone = device.userInterfaceIdiom() == platform::UserInterfaceIdiom::Phone;
    facts.mainScreenDensity = screen.scale();
    // Read as the screen reports it, then turned if needed: a landscape launch on 8.0 or later
    // reads 568 by 320 and stores 320 by 568.
    facts.portraitBounds = screen.bounds().standardized();
    auto orientation = static_cast<int64_t>(application.statusBarOrientation());
    // From 8.0 on the screen's bounds follow the interface: a landscape launch reads them turned.
    if (isLandscapeOrientation(orientation) && device.isOperatingSystemAtLeastVersion({8, 0, 0}))
        facts.portraitBounds = exchangingWidthAndHeight(facts.portraitBounds);
    // The origin is set to zero whichever branch ran.
    facts.portraitBounds.origin = {0, 0};
    facts.supportedInterfaceOrientationsForKeyWindow =
        application.supportedInterfaceOrientationsForWindow(DVAApplication::sharedInstance().mainWindow());
    // Landscape bounds are always the portrait bounds turned, never measured on their own.
    facts.landscapeBounds = exchangingWidthAndHeight(facts.portraitBounds);

    // The orientation goes in beside the facts: the next refresh hands its own again.
    m_handedOrientation.reset();
    // The facts are made shared and immutable before posting, so the queue task and main-thread
    // readers hold the same object.
    m_handedStaticParameters = std::make_shared<const StaticParameters>(std::move(facts));
    m_lockQueue->asyncAccess([self = shared_from_this(), orientation, facts = m_handedStaticParameters] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_statusBarOrientation = orientation;
        self->m_staticParameters = facts;
    });
    // Measured after the facts are handed; it posts its own write only when the size is new.
    updateOrientedKeyWindowSize();
    // The flag goes up last, so parameters() includes the Info.plist only after the facts have
    // been handed to the queue.
    m_hasCachedStaticParameters.store(true);
}

void DVADevice::cacheAdditionalStaticParameters()
{
    if (!platform::isMainThread() || m_hasCachedAdditionalStaticParameters.load())
        return;
    // From 9.0 on nothing is probed, and phone calls are taken as possible.
    if (platform::Device::current().isOperatingSystemAtLeastVersion({9, 0, 0})) {
        m_canMakePhoneCalls.store(true);
        // This platform has no message composer: no text message can be sent.
        m_canText.store(false);
    } else {
        // Before 9.0 the listed-schemes rule does not apply, so both probes ask the platform
        // directly.
        auto answers = canOpenURLs({"tel://", "sms://"});
        m_canMakePhoneCalls.store(answers.valueForKey("tel://").boolValue());
        m_canText.store(answers.valueForKey("sms://").boolValue());
    }
    m_hasCachedAdditionalStaticParameters.store(true);
}

void DVADevice::updateDynamicParameters()
{
    MAIN_THREAD_ONLY();
    // Orientation goes first, so that updateOrientedKeyWindowSize on this thread reads the
    // orientation just handed when deciding whether to turn the size.
    updateOrientation();
    updateBookstores();
    updateOrientedKeyWindowSize();
    updateAudio();
}

platform::Dictionary DVADevice::canOpenURLs(const std::vector<std::string>& urlStrings) const
{
    MAIN_THREAD_ONLY();
    // The Info.plist list is read once per call and shared by every URL.
    auto listedSchemes = queriesSchemes();
    platform::Dictionary answers;
    for (const auto& urlString : urlStrings)
        answers.set(urlString, canOpenURLString(urlString, listedSchemes));
    return answers;
}

void DVADevice::updateBookstores()
{
    // canOpenURLs is main-thread only, so this must run there too.
    auto answers = canOpenURLs({kDVAPlatformBookstoreURL, kDVAReaderAppURL});
    uint32_t stores = 0;
    // From 8.0 on the platform's book store is always there.
    if (platform::Device::current().isOperatingSystemAtLeastVersion({8, 0, 0}) ||
        answers.valueForKey(kDVAPlatformBookstoreURL).boolValue())
        stores |= DVABookstorePlatform;
    if (answers.valueForKey(kDVAReaderAppURL).boolValue())
        stores |= DVABookstoreReaderApp;
    // For example, on 8.0 or later with the reader app installed, stores is 1 | 2 = 3. An
    // unchanged set posts nothing.
    if (!isNewValue(m_handedBookstores, stores))
        return;
    m_lockQueue->asyncAccess([self = shared_from_this(), stores] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_bookstores = stores;
    });
}

uint32_t DVADevice::bookstores() const
{
    uint32_t stores = 0;
    m_lockQueue->syncAccess([&] {
        ON_QUEUE(*m_lockQueue);
        stores = m_bookstores;
    });
    return stores;
}

void DVADevice::updateOrientedKeyWindowSize()
{
    MAIN_THREAD_ONLY();
    auto* window = DVAApplication::sharedInstance().mainWindow();
    // With no main window the size is 0 by 0.
    platform::Size size = window ? window->frame().standardized().size : platform::Size{};
    // Before 8.0 a window's frame stays in portrait form whatever the interface does.
    if (!platform::Device::current().isOperatingSystemAtLeastVersion({8, 0, 0}) && orientationLandscape())
        size = exchangingWidthAndHeight(size);
    if (!isNewValue(m_handedKeyWindowSize, size))
        return;
    m_lockQueue->asyncAccess([self = shared_from_this(), size] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_standardizedOrientedKeyWindowSize = size;
    });
}

std::shared_ptr<const DVADevice::StaticParameters> DVADevice::staticParameters() const
{
    // Shared default facts for callers before caching: an empty model, density 0, zero bounds and
    // the phone idiom.
    static const auto s_unknown = std::make_shared<const StaticParameters>();
    // The main-thread shortcut as elsewhere. Other threads copy the shared pointer from the queue,
    // never the facts themselves.
    if (platform::isMainThread() && m_handedStaticParameters)
        return m_handedStaticParameters;
    std::shared_ptr<const StaticParameters> facts;
    m_lockQueue->syncAccess([&] {
        ON_QUEUE(*m_lockQueue);
        facts = m_staticParameters;
    });
    return facts ? facts : s_unknown;
}

std::string DVADevice::deviceModel() const
{
    return staticParameters()->deviceModel;
}

double DVADevice::mainScreenDensity() const
{
    return staticParameters()->mainScreenDensity;
}

platform::Rect DVADevice::standardizedPortraitScreenBounds() const
{
    return staticParameters()->portraitBounds;
}

platform::Rect DVADevice::standardizedLandscapeScreenBounds() const
{
    return staticParameters()->landscapeBounds;
}

platform::Rect DVADevice::standardizedOrientedScreenBounds()
{
    auto portrait = standardizedPortraitScreenBounds();
    // A portrait 320 by 568 screen answers 568 by 320 while landscape.
    return orientationLandscape() ? exchangingWidthAndHeight(portrait) : portrait;
}

platform::Rect DVADevice::standardizedOrientedApplicationFrame()
{
    MAIN_THREAD_ONLY();
    updateOrientation();
    // The orientation just handed to the queue is the one it keeps once its writes have run.
    int64_t orientation = m_handedOrientation->first;
    return DVARectInInterfaceOrientation(orientation, platform::Screen::main().applicationFrame(),
                                         standardizedPortraitScreenBounds())
        .standardized();
}

platform::Size DVADevice::standardizedOrientedKeyWindowSize() const
{
    platform::Size size;
    m_lockQueue->syncAccess([&] {
        ON_QUEUE(*m_lockQueue);
        size = m_standardizedOrientedKeyWindowSize;
    });
    return size;
}

platform::Size DVADevice::standardizedPortraitKeyWindowSize()
{
    auto size = standardizedOrientedKeyWindowSize();
    // A landscape size of 568 by 320 comes back as 320 by 568.
    return orientationLandscape() ? exchangingWidthAndHeight(size) : size;
}

} // namespace ads
