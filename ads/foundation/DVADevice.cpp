/*
 * Gathers the device facts that ad requests carry, and keeps the ones measured on the main thread
 * for other threads to read. Main-thread methods such as updateAudio and updateAudioVolume measure
 * a value and compare it with the copy last handed to the lock queue; they post a write only when
 * it changed. Readers on the main thread return that handed copy at once, while readers on other
 * threads copy the queue's value inside a synchronous access. The pseudonymous identifier lives
 * only on the queue. parameters() puts all of these, as the last refresh left them, into one
 * dictionary.
 */
#include "ads/foundation/DVADevice.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAEncoding.h"
#include "ads/foundation/DVAInjectedSettings.h"
#include "ads/foundation/DVAOrientation.h"
#include "ads/foundation/DVAPublisherAudio.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAShim.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/foundation/SystemVersion.h"
#include "platform/runloop/MainThread.h"
#include "platform/services/AdvertisingIdentifier.h"
#include "platform/services/AudioSession.h"
#include "platform/ui/Slider.h"
#include "platform/ui/VolumeView.h"

#include <map>
#include <sys/utsname.h>

namespace ads {

namespace {

// The platform's model name of a tablet.
constexpr std::string_view kDVATabletModel = "pad";

// Removes every occurrence of from, searching again from the start after each erase, so pieces
// joined by an erase go too: "aabb" less "ab" gives "ab", then "". An empty from returns the text
// unchanged, since find would match it at 0 forever.
std::string replacingAll(std::string text, std::string_view from)
{
    if (from.empty())
        return text;
    for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from))
        text.erase(found, from.size());
    return text;
}

} // namespace

DVADevice& DVADevice::sharedInstance()
{
    // Made on the first call, by the rules for function-local statics. The shared pointer is never
    // deleted, so the returned reference stays valid through static destruction at exit.
    static auto* s_instance = new std::shared_ptr<DVADevice>(create());
    return **s_instance;
}

std::shared_ptr<DVADevice> DVADevice::create()
{
    // The object must be owned by a shared pointer before observeOrientationChanges runs, because
    // that method takes weak_from_this(), which is empty until then.
    auto device = std::make_shared<DVADevice>(PrivateTag{});
    device->observeOrientationChanges();
    return device;
}

// Every guarded member is read and written only inside accesses on this serial queue.
DVADevice::DVADevice(PrivateTag) : m_lockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("device"))) {}

DVADevice::~DVADevice()
{
    // Dropping the observer token comes first. The empty synchronous task then returns only after
    // the tasks already posted to the lock queue have run.
    m_orientationChangeObserver.reset();
    m_lockQueue->sync([] {});
}

bool DVADevice::isOSAtLeastMajorMinorPatch(int major, int minor, int patch) const
{
    return platform::SystemVersion::isAtLeast(major, minor, patch);
}

platform::OperatingSystemVersion DVADevice::operatingSystemVersion() const
{
    return platform::SystemVersion::current();
}

std::string DVADevice::systemVersion() const
{
    auto version = operatingSystemVersion();
    // Always three numbers joined by points, so a version with no patch number reads "14.2.0".
    return std::to_string(version.majorVersion) + "." + std::to_string(version.minorVersion) + "." +
           std::to_string(version.patchVersion);
}

std::optional<std::string> DVADevice::baseSDKVersion() const
{
    const auto& bundle = platform::Bundle::main();
    const auto* sdkName = bundle.objectForInfoDictionaryKey("DTSDKName");
    // Without a string under "DTSDKName" there is no answer at all.
    if (!sdkName || !sdkName->isString())
        return std::nullopt;
    const auto* platformName = bundle.objectForInfoDictionaryKey("DTPlatformName");
    // Without a string platform name, the SDK name comes back whole, for example "iphoneos15.0".
    if (!platformName || !platformName->isString())
        return *sdkName->asString();
    return replacingAll(*sdkName->asString(), *platformName->asString());
}

std::string DVADevice::deviceSubmodel() const
{
    struct utsname name {};
    // When uname fails the submodel is the empty string, which parameters() still sends.
    if (::uname(&name) != 0)
        return "";
    return name.machine;
}

std::string DVADevice::binaryArchitecture()
{
#if defined(__aarch64__)
    return "arm64";
#elif defined(__x86_64__)
    return "x86_64";
#elif defined(__i386__)
    return "i386";
#elif defined(__arm__)
    return "armv7";
#else
    return "unknown";
#endif
}

bool DVADevice::limitAdTracking() const
{
    return !platform::AdvertisingIdentifier::shared().isAdvertisingTrackingEnabled();
}

std::string DVADevice::limitAdTrackingString() const
{
    return DVAStringFromBool(limitAdTracking());
}

std::string DVADevice::pseudonymousIdentifier()
{
    std::string identifier;
    // A synchronous access, so the identifier made or found reaches this caller. The first call
    // after a clear makes a new one; later calls return the same one.
    m_lockQueue->syncAccess([&] {
        ON_QUEUE(*m_lockQueue);
        if (!m_pseudonymousIdentifier)
            m_pseudonymousIdentifier =
                platform::AdvertisingIdentifier::makeUUIDString().substr(0, 24) + "10CA1AD1ABE1";
        identifier = *m_pseudonymousIdentifier;
    });
    return identifier;
}

void DVADevice::clearPseudonymousIdentifier()
{
    // Posted without waiting. The captured shared pointer keeps the device alive until the task
    // runs, and a pseudonymousIdentifier() access queued before it still gets the old value.
    m_lockQueue->asyncAccess([self = shared_from_this()] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_pseudonymousIdentifier.reset();
    });
}

std::string DVADevice::rawDeviceIdentifier()
{
    // The debug setting is read on every call, so switching it takes effect at the next request.
    auto usePseudonym = DVAInjectedSettings::sharedInstance().objectForKeyedSubscript("use_pseudonym");
    if (usePseudonym && usePseudonym->boolValue())
        return pseudonymousIdentifier();
    // With the setting off the pseudonym is dropped, so turning the setting on again later yields
    // a fresh pseudonym, not the old one.
    clearPseudonymousIdentifier();
    return platform::AdvertisingIdentifier::shared().advertisingIdentifier();
}

std::string DVADevice::deviceIdentifier()
{
    // Checked before anything is read, so no identifier, real or pseudonymous, is hashed while
    // tracking is limited.
    if (limitAdTracking())
        return "";
    std::string raw = rawDeviceIdentifier();
    // An empty raw identifier stays empty instead of becoming the MD5 of the empty string.
    return raw.empty() ? "" : DVAHexMD5DigestOfString(raw);
}

std::string DVADevice::audioPortCode(std::string_view portType)
{
    // Never freed. The std::less<> comparator lets find() look up the string_view without building
    // a std::string.
    static const auto* s_codes = new std::map<std::string, std::string, std::less<>>{
        {"LineOut", "dud_lo"},
        {platform::AudioSessionPortHeadphones, "dud_h"},
        {"BluetoothA2DPOutput", "dud_ba2dp"},
        {"Receiver", "dud_bir"},
        {platform::AudioSessionPortBuiltInSpeaker, "dud_bis"},
        {"HDMIOutput", "dud_hdmi"},
        {"AirPlay", "dud_ap"},
    };
    auto found = s_codes->find(portType);
    // Any port type outside these seven maps to "dud_invalid".
    return found == s_codes->end() ? "dud_invalid" : found->second;
}

void DVADevice::updateAudio()
{
    MAIN_THREAD_ONLY();
    auto& session = platform::AudioSession::sharedInstance();
    // The volume is refreshed first, with its own change check.
    updateAudioVolume();
    std::vector<std::string> codes;
    for (const auto& portType : session.currentRouteOutputPortTypes())
        codes.push_back(audioPortCode(portType));
    // isNewValue stores a copy of codes in the handed slot before codes is moved into the task, so
    // the main-thread copy and the queued one match.
    if (isNewValue(m_handedAudioRoutePortNames, codes)) {
        m_lockQueue->asyncAccess([self = shared_from_this(), codes = std::move(codes)]() mutable {
            ON_QUEUE(*self->m_lockQueue);
            self->m_audioRoutePortNames = std::move(codes);
        });
    }
    // An atomic, so it is stored directly with no queue task.
    m_isOtherAudioPlaying.store(session.isOtherAudioPlaying());
    // Before 8.0 the hint is never read, so m_shouldSilenceAudio stays empty and parameters()
    // leaves should_silence_audio out.
    if (platform::SystemVersion::isAtLeast(8, 0, 0)) {
        bool shouldSilence = session.secondaryAudioShouldBeSilencedHint();
        // The return only skips posting an unchanged hint; nothing else follows it.
        if (!isNewValue(m_handedShouldSilenceAudio, shouldSilence))
            return;
        m_lockQueue->asyncAccess([self = shared_from_this(), shouldSilence] {
            ON_QUEUE(*self->m_lockQueue);
            self->m_shouldSilenceAudio = shouldSilence;
        });
    }
}

void DVADevice::updateAudioVolume()
{
    MAIN_THREAD_ONLY();
    // 1.0 stays the answer while the volume view has no usable slider.
    float volume = 1.0f;
    if (!DVASettingsBool("volume_view", false)) {
        volume = platform::AudioSession::sharedInstance().outputVolume();
        // With the setting off, any volume view made earlier is taken out of the placeholder. Both
        // weak pointers are cleared, so the next time the setting is on a new view is built.
        if (m_volumeView)
            m_volumeView->removeFromSuperview();
        m_volumeView = nullptr;
        m_volumeSlider = nullptr;
    } else {
        // The server asks for the volume as the system's volume view shows it: the view must be in
        // a window to follow the volume, so it waits in the placeholder, out of sight.
        if (!m_volumeView) {
            auto& view = DVAApplication::placeholderView().addSubview(
                std::make_unique<platform::VolumeView>(platform::Rect(0, 600, 300, 50)));
            m_volumeView = &view;
            // The slider is looked for only among the view's direct subviews, and only when the
            // view is made; the first one found is kept.
            for (auto* subview : view.subviews()) {
                if (auto* slider = dynamic_cast<platform::Slider*>(subview)) {
                    m_volumeSlider = slider;
                    break;
                }
            }
        }
        // Maps the slider's position onto 0 to 1: minimum 0, maximum 16 and value 4 give 0.25. A
        // slider whose range is empty or reversed leaves 1.0, which also avoids a division by
        // zero.
        if (auto* slider = m_volumeSlider.get(); slider && slider->maximumValue() > slider->minimumValue())
            volume = (slider->value() - slider->minimumValue()) /
                     (slider->maximumValue() - slider->minimumValue());
    }
    // A volume equal to the last one handed posts nothing.
    if (!isNewValue(m_handedAudioVolume, volume))
        return;
    m_lockQueue->asyncAccess([self = shared_from_this(), volume] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_audioVolume = volume;
    });
}

std::optional<bool> DVADevice::shouldSilenceAudio() const
{
    // On the main thread the handed copy is what the queue holds once its pending writes run, so
    // it is returned without waiting. Before any value has been handed, or on another thread, the
    // queue's value is copied.
    if (platform::isMainThread() && m_handedShouldSilenceAudio)
        return m_handedShouldSilenceAudio;
    std::optional<bool> shouldSilence;
    m_lockQueue->syncAccess([&] {
        ON_QUEUE(*m_lockQueue);
        shouldSilence = m_shouldSilenceAudio;
    });
    return shouldSilence;
}

float DVADevice::audioVolume() const
{
    // The same main-thread shortcut; off it, the queue's value is 1.0 until a volume has been
    // handed.
    if (platform::isMainThread() && m_handedAudioVolume)
        return *m_handedAudioVolume;
    float volume = 1.0f;
    m_lockQueue->syncAccess([&] {
        ON_QUEUE(*m_lockQueue);
        volume = m_audioVolume;
    });
    return volume;
}

std::vector<std::string> DVADevice::audioRoutePortNames() const
{
    // The same main-thread shortcut; the list is empty until updateAudio has handed one.
    if (platform::isMainThread() && m_handedAudioRoutePortNames)
        return *m_handedAudioRoutePortNames;
    std::vector<std::string> names;
    m_lockQueue->syncAccess([&] {
        ON_QUEUE(*m_lockQueue);
        names = m_audioRoutePortNames;
    });
    return names;
}

std::optional<std::string> DVADevice::locale() const
{
    // Computed on the first call and kept for the process, so a later change of preferred language
    // is not seen. An empty first language counts as none.
    static const auto* s_locale = new std::optional<std::string>([]() -> std::optional<std::string> {
        auto languages = platform::Locale::preferredLanguages();
        if (languages.empty() || languages.front().empty())
            return std::nullopt;
        return platform::lowercased(languages.front());
    }());
    return *s_locale;
}

bool DVADevice::jailbroken() const
{
    // Checked once. isSimulator() is always false here, so the answer rests only on whether that
    // file exists.
    static const bool s_jailbroken = !isSimulator() && platform::fileExists("/Applications/Cydia.app");
    return s_jailbroken;
}

std::string DVAAppName(std::string_view version, std::string_view bundleIdentifier)
{
    std::string name;
    // With an empty version no point is added: version "" and identifier "x.y" give "iphone.x.y".
    if (!version.empty())
        name.append(version).append(".");
    return name.append("iphone.").append(bundleIdentifier);
}

platform::Dictionary DVADevice::parameters()
{
    // One snapshot of the static facts serves the whole call. Before caching these are the
    // defaults: an empty model, density 0 and zero bounds, so "platform" and the tablet flag are
    // left out.
    auto facts = staticParameters();
    auto& application = DVAApplication::sharedInstance();
    platform::Dictionary parameters;
    // A phone-only app running on a tablet.
    if (facts->deviceModel == kDVATabletModel && facts->userInterfaceIdiomIsPhone)
        parameters.set("ios_ipadc", "1");
    parameters.set("ios_metadata", DVAApplication::iTunesMetadata());
    // Added only once cacheStaticParameters has finished.
    if (m_hasCachedStaticParameters.load())
        parameters.set("ios_info_plist", facts->infoPlist);
    if (auto sdk = baseSDKVersion())
        parameters.set("ios_base_sdk", *sdk);
    parameters.set("app_name", DVAAppName(application.version(), application.mainBundleIdentifier()));
    if (jailbroken())
        parameters.set("ios_jb", "1");
    if (!facts->deviceModel.empty())
        parameters.set("platform", facts->deviceModel);
    parameters.set("submodel", deviceSubmodel());
    if (auto language = locale())
        parameters.set("hl", *language);
    parameters.set("os_version", systemVersion());
    platform::Array ports;
    for (auto& name : audioRoutePortNames())
        ports.emplace_back(name);
    parameters.set("ios_audio_ports", ports);
    parameters.set("ios_output_volume", DVAStringFromDouble(audioVolume()));
    parameters.set("is_other_audio_playing", DVANumberFromBool(isOtherAudioPlaying()));
    if (auto shouldSilence = shouldSilenceAudio())
        parameters.set("should_silence_audio", DVANumberFromBool(*shouldSilence));
    // orientationLandscape also posts an orientation refresh to the main thread, and may answer
    // from the orientation kept before that refresh runs.
    parameters.set("u_so", orientationLandscape() ? "l" : "p");
    // u_sso comes from the start-up facts, while u_mwsso below comes from the mask kept by the
    // latest orientation refresh.
    if (auto name = DVAOrientationStringFromMask(facts->supportedInterfaceOrientationsForKeyWindow))
        parameters.set("u_sso", *name);
    parameters.set("u_sd", DVAStringFromDouble(facts->mainScreenDensity));
    parameters.set("u_w", DVAStringFromDouble(facts->portraitBounds.size.width));
    parameters.set("u_h", DVAStringFromDouble(facts->portraitBounds.size.height));
    auto keyWindowSize = standardizedPortraitKeyWindowSize();
    parameters.set("ios_key_window_w", DVAStringFromDouble(keyWindowSize.width));
    parameters.set("ios_key_window_h", DVAStringFromDouble(keyWindowSize.height));
    parameters.set("binary_arch", binaryArchitecture());

    uint32_t mainWindowMask = 0;
    uint32_t stores = 0;
    // Both values are copied in one access, so they come from the same state of the queue.
    m_lockQueue->syncAccess([&] {
        ON_QUEUE(*m_lockQueue);
        mainWindowMask = m_mainWindowSupportedInterfaceOrientations;
        stores = m_bookstores;
    });
    if (auto name = DVAOrientationStringFromMask(mainWindowMask))
        parameters.set("u_mwsso", *name);
    // A device with no book store known sends no cap_bs at all.
    if (stores != 0)
        parameters.set("cap_bs", static_cast<int64_t>(stores));

    auto publisherAudio = DVARegisteredPublisherAudio();
    // With no registered publisher audio, the app counts as full volume and not muted.
    parameters.set("ios_app_volume", publisherAudio ? publisherAudio->clampedApplicationVolume() : 1.0f);
    parameters.set("ios_app_muted", DVAStringFromBool(publisherAudio && publisherAudio->applicationMuted()));
    // canMakePayments() is always false here, so while this setting is on (its default), cap_noiap
    // always reports true.
    if (DVASettingsBool("dvas:store:cmp", true))
        parameters.set("cap_noiap", DVAStringFromBool(!canMakePayments()));
    // Off by default. When on, rdid carries the raw identifier, not the MD5 that
    // deviceIdentifier() gives.
    if (DVASettingsBool("dvas:idfa_lat_in_adrequest:enabled", false)) {
        parameters.set("pii", platform::Dictionary{
                                  {"rdid", rawDeviceIdentifier()},
                                  {"is_lat", limitAdTrackingString()},
                                  {"idtype", "idfa"},
                              });
    }
    auto shim = DVARegisteredShim();
    auto shimParameters = shim ? shim->requestParameters() : std::nullopt;
    // _shim is always present, as an empty dictionary when no shim is registered or the shim gives
    // no parameters.
    parameters.set("_shim", shimParameters.value_or(platform::Dictionary{}));
    return parameters;
}

} // namespace ads
