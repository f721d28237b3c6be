/*
 * Holds a request's targeting (gender, birthday, location, keywords, child-directed tag, content
 * URL, custom targeting, native formats, test devices) and its network extras, keyed by class
 * name. readParameters fills these from a parameters dictionary, and threadSafeParameters writes
 * them back into the dictionary the request sends; parameters then adds the signal dictionary,
 * built on the main thread. requestObjectProperties stores the class name, so
 * requestWithParameters can rebuild a ZARRequest, which adds "ppid" and "category_exclusions". Two
 * process-wide flags, set by DVANoteValidAdSizesSet and DVANoteBannerResized, add "dcs" and "dcr"
 * to every request built after they are set.
 */
#include "ads/loading/DVARequest.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVAInjectedSettings.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVANetwork.h"
#include "ads/foundation/DVASDKVersion.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVARequestSignal.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/runloop/MainThread.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>

namespace ads {

namespace {

// Process-wide and never cleared here; they are atomic because threadSafeParameters may read them
// off the main thread.
std::atomic<bool> s_validAdSizesSet{false};
std::atomic<bool> s_bannerResized{false};

platform::Array stringArray(const std::vector<std::string>& strings)
{
    return platform::Array(strings.begin(), strings.end());
}

// Non-string elements are dropped without notice, so ["a", 3, "b"] gives ["a", "b"].
std::vector<std::string> stringsOf(const platform::Array& array)
{
    std::vector<std::string> strings;
    for (const auto& value : array) {
        if (value.isString())
            strings.push_back(*value.asString());
    }
    return strings;
}

// For example, {"a", "b"} with "," gives "a,b", and an empty list gives "".
std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string text;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0)
            text += separator;
        text += parts[index];
    }
    return text;
}

// Builds local midnight of the given date. tm_isdst of -1 lets mktime decide daylight saving, and
// mktime normalises out-of-range fields, so a day past the month's end rolls into the next month.
std::optional<platform::Date> dateFromYearMonthDay(int year, int month, int day)
{
    std::tm components{};
    components.tm_year = year - 1900;
    components.tm_mon = month - 1;
    components.tm_mday = day;
    components.tm_isdst = -1;
    std::time_t time = std::mktime(&components);
    if (time == static_cast<std::time_t>(-1))
        return std::nullopt;
    return platform::Date{static_cast<double>(time)};
}

// Accepts exactly eight digits, read as YYYYMMDD: "19850714" gives 14 July 1985, while "1985-7-14"
// gives nothing. The day is only checked to lie in 1 to 31, so "19850231" passes here and mktime
// carries it into March.
std::optional<platform::Date> dateFromBirthdayString(std::string_view text)
{
    if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    auto number = [&](std::size_t from, std::size_t length) {
        // std::stoi cannot throw here, because the check above guarantees every character is a
        // digit and no field is longer than four digits.
        return std::stoi(std::string(text.substr(from, length)));
    };
    int month = number(4, 2);
    int day = number(6, 2);
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    return dateFromYearMonthDay(number(0, 4), month, day);
}

} // namespace

void DVANoteValidAdSizesSet()
{
    s_validAdSizesSet.store(true);
}

void DVANoteBannerResized()
{
    s_bannerResized.store(true);
}

DVARequest::DVARequest()
{
    DVAApplication::runEarlyActivitiesOnFirstUse();
}

std::string DVARequest::sdkVersion()
{
    return kDVASDKVersion;
}

// Virtual, and ZARRequest overrides it, so a copy keeps the subclass and its fields.
std::unique_ptr<DVARequest> DVARequest::copy() const
{
    return std::make_unique<DVARequest>(*this);
}

// For example, {"_request_object_properties": {"class": ZARRequest::kClassName}} gives a
// ZARRequest; a missing or different class gives a DVARequest. The virtual readParameters then
// reads the subclass's own keys as well.
std::unique_ptr<DVARequest> DVARequest::requestWithParameters(const platform::Dictionary& parameters)
{
    std::unique_ptr<DVARequest> request;
    const platform::Value* properties = DVADictionaryObjectOfClass(parameters, "_request_object_properties",
                                                                   platform::Value::Type::Dictionary);
    const platform::Value* className =
        properties
            ? DVADictionaryObjectOfClass(*properties->asDictionary(), "class", platform::Value::Type::String)
            : nullptr;
    // Only request classes known here can be named.
    if (className && *className->asString() == ZARRequest::kClassName)
        request = std::make_unique<ZARRequest>();
    else
        request = std::make_unique<DVARequest>();
    request->readParameters(parameters);
    return request;
}

// Each key is read only when present with the expected type; otherwise the field keeps its earlier
// value. The exception is "cust_age": when it is present as a string but does not parse, it clears
// the birthday.
void DVARequest::readParameters(const platform::Dictionary& parameters)
{
    using Type = platform::Value::Type;
    if (const auto* properties =
            DVADictionaryObjectOfClass(parameters, "_request_object_properties", Type::Dictionary)) {
        const auto& dictionary = *properties->asDictionary();
        if (const auto* devices = DVADictionaryObjectOfClass(dictionary, "testDevices", Type::Array))
            m_testDevices = stringsOf(*devices->asArray());
        if (const auto* formats = DVADictionaryObjectOfClass(dictionary, "formatParameters", Type::Array))
            m_formatParameters = *formats->asArray();
        if (const auto* extras =
                DVADictionaryObjectOfClass(dictionary, "privateMediationExtras", Type::Dictionary))
            m_privateMediationExtras = *extras->asDictionary();
    }
    // Only "1" and "2" are recognised; any other string leaves the gender as it was.
    if (const auto* gender = DVADictionaryObjectOfClass(parameters, "cust_gender", Type::String)) {
        if (*gender->asString() == "1")
            m_gender = 1;
        else if (*gender->asString() == "2")
            m_gender = 2;
    }
    if (const auto* age = DVADictionaryObjectOfClass(parameters, "cust_age", Type::String))
        m_birthday = dateFromBirthdayString(*age->asString());
    if (const auto* location = DVADictionaryObjectOfClass(parameters, "uule", Type::Dictionary))
        m_location = DVALocation::initWithDictionary(*location->asDictionary());
    if (const auto* keywords = DVADictionaryObjectOfClass(parameters, "kw", Type::Array))
        m_keywords = stringsOf(*keywords->asArray());
    if (const auto* tag =
            DVADictionaryObjectOfClass(parameters, "tag_for_child_directed_treatment", Type::String))
        m_childDirectedTreatment = tag->boolValue();
    if (const auto* options = DVADictionaryObjectOfClass(parameters, "options", Type::Dictionary))
        m_adConfigurationParameters = *options->asDictionary();
    if (const auto* url = DVADictionaryObjectOfClass(parameters, "url", Type::String))
        m_contentURL = *url->asString();
    // "native_version" must be a number and is truncated through integerValue; the other keys go
    // through DVADictionaryObjectOfClass instead.
    if (const auto* version = parameters.get("native_version"); version && version->isNumber())
        m_responseType = version->integerValue();
    if (const auto* agent = DVADictionaryObjectOfClass(parameters, "request_agent", Type::String))
        m_requestAgent = *agent->asString();
    if (const auto* targeting = DVADictionaryObjectOfClass(parameters, "custom_targeting", Type::Dictionary))
        m_customTargeting = *targeting->asDictionary();
    // The dictionary becomes a new DVAExtras object, which replaces any extras already registered
    // under DVAExtras's class name.
    if (const auto* extras = DVADictionaryObjectOfClass(parameters, "extras", Type::Dictionary)) {
        auto registered = std::make_shared<DVAExtras>();
        registered->setAdditionalParameters(*extras->asDictionary());
        registerAdNetworkExtras(std::move(registered));
    }
}

// Only fields that are set appear, for example "<DVARequest 0x…:
// \ngender:Male\nbirthday:19850714>".
std::string DVARequest::description() const
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    std::string text = "<" + className() + " " + address + ": ";
    if (m_gender == 1)
        text += "\ngender:Male";
    else if (m_gender == 2)
        text += "\ngender:Female";
    if (auto birthday = birthdayString())
        text += "\nbirthday:" + *birthday;
    if (m_location)
        text += "\nlocation:" + m_location->description();
    if (m_keywords)
        text += "\nkeywords:" + platform::Value(stringArray(*m_keywords)).description();
    if (const DVAExtras* registered = extras())
        text += "\nadditionalParameters:" + platform::Value(registered->additionalParameters()).description();
    return text + ">";
}

// The arguments arrive as month, day, year and are passed on in year, month, day order.
void DVARequest::setBirthdayWithMonthDayYear(int month, int day, int year)
{
    m_birthday = dateFromYearMonthDay(year, month, day);
}

void DVARequest::setLocationWithLatitudeLongitudeAccuracy(double latitude, double longitude, double accuracy)
{
    m_location = DVALocation::initWithLatitudeLongitudeAccuracy(latitude, longitude, accuracy);
}

void DVARequest::setLocationWithDescription(std::string description)
{
    m_location = DVALocation::initWithLocationDescription(std::move(description));
}

// A null object is logged and ignored. A second object with the same className replaces the first.
void DVARequest::registerAdNetworkExtras(std::shared_ptr<DVAAdNetworkExtras> extras)
{
    if (!extras) {
        DVALogger::sharedInstance().logPublicMessage("Must specify extras for registerAdNetworkExtras:.");
        return;
    }
    m_networkExtras[extras->className()] = std::move(extras);
}

std::shared_ptr<DVAAdNetworkExtras> DVARequest::adNetworkExtrasFor(std::string_view className) const
{
    auto found = m_networkExtras.find(className);
    return found == m_networkExtras.end() ? nullptr : found->second;
}

void DVARequest::removeAdNetworkExtrasFor(std::string_view className)
{
    if (auto found = m_networkExtras.find(className); found != m_networkExtras.end())
        m_networkExtras.erase(found);
}

// Null when no extras are registered under DVAExtras's class name, or when the object registered
// there is of another class.
const DVAExtras* DVARequest::extras() const
{
    return dynamic_cast<const DVAExtras*>(adNetworkExtrasFor(DVAExtras::kClassName).get());
}

// The parameters are copied before any removal, so a "_useOnce" request still returns them on this
// call and returns nothing on the next. Only this request's map loses the entry; earlier copies of
// the request keep it.
std::optional<platform::Dictionary> DVARequest::networkExtrasAdditionalParameters()
{
    const DVAExtras* registered = extras();
    if (!registered)
        return std::nullopt;
    platform::Dictionary parameters = registered->additionalParameters();
    if (const platform::Value* useOnce = parameters.get("_useOnce"); useOnce && useOnce->boolValue())
        removeAdNetworkExtrasFor(DVAExtras::kClassName);
    return parameters;
}

// The ad and its headers travel as extras marked "_useOnce". Because "_ad" is present, cacheable
// returns false for this request.
DVARequest DVARequest::requestToRenderAdWithHeaders(std::shared_ptr<DVAAd> ad, platform::Dictionary headers)
{
    auto extras = std::make_shared<DVAExtras>();
    extras->setAdditionalParameters(
        {{"_ad", DVAAdValue(std::move(ad))}, {"_adHeaders", std::move(headers)}, {"_useOnce", "Y"}});
    DVARequest request;
    request.registerAdNetworkExtras(std::move(extras));
    return request;
}

// Gives "1" or "2"; any other stored value is omitted from the request.
std::optional<std::string> DVARequest::genderString() const
{
    if (m_gender == 1 || m_gender == 2)
        return std::to_string(m_gender);
    return std::nullopt;
}

// Formats the date in local time, as dateFromYearMonthDay builds it, so a birthday set from
// "19850714" prints back as "19850714". Non-finite seconds, or a failed conversion or format, give
// nothing.
std::optional<std::string> DVARequest::birthdayString() const
{
    if (!m_birthday || !std::isfinite(m_birthday->secondsSince1970))
        return std::nullopt;
    auto time = static_cast<std::time_t>(std::floor(m_birthday->secondsSince1970));
    std::tm local{};
    if (!localtime_r(&time, &local))
        return std::nullopt;
    char text[16];
    if (std::strftime(text, sizeof text, "%Y%m%d", &local) == 0)
        return std::nullopt;
    return std::string(text);
}

// A URL that platform::trim reduces to nothing counts as absent.
std::optional<std::string> DVARequest::contentURLString() const
{
    if (!m_contentURL)
        return std::nullopt;
    std::string trimmed = platform::trim(*m_contentURL);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

// On a simulator, the entry must read "Simulator"; empty entries never match.
bool DVARequest::isATestDevice() const
{
    auto& device = DVADevice::sharedInstance();
    std::string identifier = device.isSimulator() ? "Simulator" : device.deviceIdentifier();
    for (const auto& entry : m_testDevices) {
        if (!entry.empty() && entry == identifier)
            return true;
    }
    return false;
}

// The native formats the request asks for: their templates, custom template identifiers and the response
// types they allow.
void DVARequest::addFormatParameters(platform::Dictionary& parameters) const
{
    // Each format's "format" value is added by its description, and template IDs are joined with
    // commas. When several formats carry IDs, the last one wins: [a, b] then [c] sends "c".
    // Templates and "native_version" are sent only when there is at least one format and the
    // response type is not zero. Each allowed response type becomes its own key set to true, and
    // the std::set removes duplicates.
    std::vector<std::string> formats;
    std::set<std::string> allowedResponseTypes;
    for (const auto& entry : m_formatParameters.value_or(platform::Array())) {
        const platform::Dictionary* format = entry.asDictionary();
        if (!format)
            continue;
        if (const auto* name = format->get("format"))
            formats.push_back(name->description());
        if (const auto* identifiers =
                DVADictionaryObjectOfClass(*format, "custom_template_ids", platform::Value::Type::Array);
            identifiers && !identifiers->asArray()->empty()) {
            parameters.set("native_custom_templates", joined(stringsOf(*identifiers->asArray()), ","));
        }
        if (const auto* types =
                DVADictionaryObjectOfClass(*format, "allowed_response_types", platform::Value::Type::Array)) {
            for (auto& type : stringsOf(*types->asArray()))
                allowedResponseTypes.insert(std::move(type));
        }
    }
    if (std::string templates = joined(formats, ","); !templates.empty() && m_responseType != 0) {
        parameters.set("native_templates", templates);
        parameters.set("native_version", m_responseType);
    }
    for (const auto& type : allowedResponseTypes)
        parameters.set(type, true);
}

// The request as the SDK core rebuilds it.
platform::Dictionary DVARequest::requestObjectProperties() const
{
    // These keys are the ones readParameters reads back from "_request_object_properties", and
    // "class" lets requestWithParameters choose the subclass.
    platform::Dictionary properties;
    if (!m_testDevices.empty())
        properties.set("testDevices", stringArray(m_testDevices));
    if (m_formatParameters)
        properties.set("formatParameters", *m_formatParameters);
    if (m_privateMediationExtras)
        properties.set("privateMediationExtras", *m_privateMediationExtras);
    properties.set("class", className());
    return properties;
}

// Keys are set in order, so a later set overwrites an earlier one with the same key: the request's
// own fields override the device and network dictionaries. The signal dictionary is not built
// here.
platform::Dictionary DVARequest::threadSafeParameters() const
{
    platform::Dictionary parameters;
    auto& application = DVAApplication::sharedInstance();
    auto& device = DVADevice::sharedInstance();

    if (auto adapters = application.availableAdapterNames(); !adapters.empty())
        parameters.set("adapters", stringArray(adapters));
    if (auto token = application.inAppPreviewCreativeToken(); !token.empty())
        parameters.set("gct", token);
    if (application.debugModeEnabled())
        parameters.set("de", "1");
    for (const auto& [key, value] : device.parameters())
        parameters.set(key, value);
    for (const auto& [key, value] : DVANetwork::sharedInstance().requestDictionary())
        parameters.set(key, value);
    parameters.set("js", sdkVersion());
    if (device.isSimulator())
        parameters.set("simulator", "1");
    // The "dvas:realTestRequest:enabled" setting chooses between sending "test_request" true and
    // the older "adtest" "on".
    if (isATestDevice()) {
        if (DVASettingsBool("dvas:realTestRequest:enabled", false))
            parameters.set("test_request", true);
        else
            parameters.set("adtest", "on");
    }
    if (const DVAExtras* registered = extras())
        parameters.set("extras", registered->additionalParameters());
    DVASetObjectForKeyIfNotNil(parameters, "cust_gender", genderString());
    DVASetObjectForKeyIfNotNil(parameters, "cust_age", birthdayString());
    if (m_keywords)
        parameters.set("kw", stringArray(*m_keywords));
    if (m_childDirectedTreatment)
        parameters.set("tag_for_child_directed_treatment", DVAStringFromBool(*m_childDirectedTreatment));
    DVASetObjectForKeyIfNotNil(parameters, "url", contentURLString());
    parameters.set("is_arr", DVANumberFromBool(m_autoRefresh));
    DVASetObjectForKeyIfNotNil(parameters, "request_agent", m_requestAgent);
    // When the injected "use_pseudonym" setting reads true, the coarse location is sent instead;
    // if there is no coarse location, no "uule" is sent at all.
    if (m_location) {
        auto usePseudonym = DVAInjectedSettings::sharedInstance().objectForKeyedSubscript("use_pseudonym");
        std::optional<DVALocation> sent =
            usePseudonym && usePseudonym->boolValue() ? m_location->coarseLocation() : m_location;
        if (sent)
            DVASetObjectForKeyIfNotNil(parameters, "uule", sent->dictionaryRepresentation());
    }

    addFormatParameters(parameters);

    if (!m_customTargeting.isEmpty())
        parameters.set("custom_targeting", m_customTargeting);
    parameters.set("request_origin", m_origin);
    parameters.set("_request_object_properties", requestObjectProperties());
    if (m_adConfigurationParameters)
        parameters.set("options", *m_adConfigurationParameters);
    // Seconds since boot are converted to milliseconds, so 12.5 s is sent as 12500.
    parameters.set("ios_current_boot_timestamp_ms", DVASecondsSinceBoot() * 1000.0);
    if (s_validAdSizesSet.load())
        parameters.set("dcs", "1");
    if (s_bannerResized.load())
        parameters.set("dcr", "1");
    DVASetObjectForKeyIfNotNil(parameters, "eid",
                               DVAUserDefaults().stringForKey(DVASettingsKey("experiment_id_string")));
    // The stored status is nested under "fwd_info" rather than sent at the top level.
    if (auto status = DVAUserDefaults().dictionaryForKey("personalized_ad_status"))
        parameters.set("fwd_info", platform::Dictionary{{"personalized_ad_status", *status}});
    return parameters;
}

// The signal dictionary is always built on the main thread, by blocking on the main queue when
// called from another thread. Its keys are written last, so they override matching keys from
// threadSafeParameters.
platform::Dictionary DVARequest::parameters() const
{
    platform::Dictionary result = threadSafeParameters();
    std::optional<platform::Dictionary> signal;
    if (platform::isMainThread())
        signal = DVACreateRdiimSignalDictionary();
    else
        platform::DispatchQueue::main().sync([&] { signal = DVACreateRdiimSignalDictionary(); });
    for (const auto& [key, value] : signal.value_or(platform::Dictionary()))
        result.set(key, value);
    return result;
}

// True when there are no extras. False when any extras object is not a DVAExtras, or when one
// carries "_ad", as requestToRenderAdWithHeaders's extras do.
bool DVARequest::cacheable() const
{
    for (const auto& [name, extras] : m_networkExtras) {
        const auto* plain = dynamic_cast<const DVAExtras*>(extras.get());
        if (!plain || plain->additionalParameters().get("_ad"))
            return false;
    }
    return true;
}

std::unique_ptr<DVARequest> ZARRequest::copy() const
{
    return std::make_unique<ZARRequest>(*this);
}

void ZARRequest::readParameters(const platform::Dictionary& parameters)
{
    // The base class reads its keys first; the publisher ID and category exclusions are then read
    // on top.
    DVARequest::readParameters(parameters);
    if (const auto* identifier =
            DVADictionaryObjectOfClass(parameters, "ppid", platform::Value::Type::String))
        m_publisherProvidedID = *identifier->asString();
    if (const auto* exclusions =
            DVADictionaryObjectOfClass(parameters, "category_exclusions", platform::Value::Type::Array))
        m_categoryExclusions = stringsOf(*exclusions->asArray());
}

// A publisher ID that is empty after trimming is omitted, and category exclusions are sent only
// when there is at least one.
platform::Dictionary ZARRequest::threadSafeParameters() const
{
    platform::Dictionary parameters = DVARequest::threadSafeParameters();
    if (m_publisherProvidedID) {
        if (std::string identifier = platform::trim(*m_publisherProvidedID); !identifier.empty())
            parameters.set("ppid", identifier);
    }
    if (!m_categoryExclusions.empty())
        parameters.set("category_exclusions", stringArray(m_categoryExclusions));
    return parameters;
}

} // namespace ads
