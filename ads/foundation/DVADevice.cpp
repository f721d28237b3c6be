#include "ads/foundation/DVADevice.h"

#include "ads/foundation/DVAEncoding.h"
#include "ads/foundation/DVAInjectedSettings.h"
#include "ads/foundation/DVAOrientation.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "platform/foundation/Bundle.h"
#include "platform/services/AdvertisingIdentifier.h"
#include "platform/services/AudioSession.h"
#include "platform/foundation/SystemVersion.h"

#include <map>
#include <sys/utsname.h>

namespace ads {

namespace {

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
    static auto* s_instance = new std::shared_ptr<DVADevice>(create());
    return **s_instance;
}

std::shared_ptr<DVADevice> DVADevice::create()
{
    auto device = std::make_shared<DVADevice>(PrivateTag{});
    device->observeOrientationChanges();
    return device;
}

DVADevice::DVADevice(PrivateTag) : m_lockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("device"))) {}

DVADevice::~DVADevice()
{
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
    return std::to_string(version.majorVersion) + "." + std::to_string(version.minorVersion) + "." +
           std::to_string(version.patchVersion);
}

std::optional<std::string> DVADevice::baseSDKVersion() const
{
    const auto& bundle = platform::Bundle::main();
    const auto* sdkName = bundle.objectForInfoDictionaryKey("DTSDKName");
    if (!sdkName || !sdkName->isString())
        return std::nullopt;
    const auto* platformName = bundle.objectForInfoDictionaryKey("DTPlatformName");
    if (!platformName || !platformName->isString())
        return *sdkName->asString();
    return replacingAll(*sdkName->asString(), *platformName->asString());
}

std::string DVADevice::deviceSubmodel() const
{
    struct utsname name {};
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
    m_lockQueue->sync([&] {
        if (!m_pseudonymousIdentifier)
            m_pseudonymousIdentifier =
                platform::AdvertisingIdentifier::makeUUIDString().substr(0, 24) + "10CA1AD1ABE1";
        identifier = *m_pseudonymousIdentifier;
    });
    return identifier;
}

void DVADevice::clearPseudonymousIdentifier()
{
    m_lockQueue->async([self = shared_from_this()] { self->m_pseudonymousIdentifier.reset(); });
}

std::string DVADevice::rawDeviceIdentifier()
{
    auto usePseudonym = DVAInjectedSettings::sharedInstance().objectForKeyedSubscript("use_pseudonym");
    if (usePseudonym && usePseudonym->boolValue())
        return pseudonymousIdentifier();
    clearPseudonymousIdentifier();
    return platform::AdvertisingIdentifier::shared().advertisingIdentifier();
}

std::string DVADevice::deviceIdentifier()
{
    if (limitAdTracking())
        return "";
    std::string raw = rawDeviceIdentifier();
    return raw.empty() ? "" : DVAHexMD5DigestOfString(raw);
}

std::string DVADevice::audioPortCode(std::string_view portType)
{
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
    return found == s_codes->end() ? "dud_invalid" : found->second;
}

void DVADevice::updateAudio()
{
    auto& session = platform::AudioSession::sharedInstance();
    float volume = session.outputVolume();
    std::vector<std::string> codes;
    for (const auto& portType : session.currentRouteOutputPortTypes())
        codes.push_back(audioPortCode(portType));
    m_lockQueue->async([self = shared_from_this(), volume, codes = std::move(codes)]() mutable {
        self->m_audioVolume = volume;
        self->m_audioRoutePortNames = std::move(codes);
    });
    m_isOtherAudioPlaying.store(session.isOtherAudioPlaying());
}

float DVADevice::audioVolume() const
{
    float volume = 1.0f;
    m_lockQueue->sync([&] { volume = m_audioVolume; });
    return volume;
}

std::vector<std::string> DVADevice::audioRoutePortNames() const
{
    std::vector<std::string> names;
    m_lockQueue->sync([&] { names = m_audioRoutePortNames; });
    return names;
}

platform::Dictionary DVADevice::parameters()
{
    platform::Dictionary parameters;
    parameters.set("u_so", orientationLandscape() ? "l" : "p");
    if (auto name = DVAOrientationStringFromMask(mainWindowSupportedInterfaceOrientations()))
        parameters.set("u_mwsso", *name);
    if (auto sdk = baseSDKVersion())
        parameters.set("ios_base_sdk", *sdk);
    parameters.set("submodel", deviceSubmodel());
    parameters.set("os_version", systemVersion());
    platform::Array ports;
    for (auto& name : audioRoutePortNames())
        ports.emplace_back(name);
    parameters.set("ios_audio_ports", ports);
    parameters.set("ios_output_volume", DVAStringFromDouble(audioVolume()));
    parameters.set("is_other_audio_playing", DVANumberFromBool(isOtherAudioPlaying()));
    parameters.set("binary_arch", binaryArchitecture());
    return parameters;
}

} // namespace ads
