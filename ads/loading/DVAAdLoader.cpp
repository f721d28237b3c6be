/*
 * Runs a native ad load through a DVASlot. loadRequest checks the configuration, builds per-class
 * request parameters and hands a request to the slot. The slot's response arrives in
 * slotShouldProcessAdResponseError, which splits it into entries and runs one preprocessor per
 * entry. Each entry becomes a native ad, its assets load, and its outcome goes into
 * DVAAdLoadResults by index; results reach the delegate in response order. Mediated ads take their
 * own path and are delivered as final directly. A final result clears m_loading and m_loadResults
 * before the delegate hears of it, and callbacks hold weak references and stop if the loader is
 * gone.
 */
#include "ads/loading/DVAAdLoader.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVAAdFetcher.h"
#include "ads/loading/DVAAdSize.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Json.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <set>

namespace ads {

namespace {

// An ad-type entry whose presence in the configuration makes requestsUnifiedNativeAd true.
constexpr const char* kUnifiedNativeAdType = "6";
// The version of native responses the loader reads.
constexpr int64_t kNativeResponseVersion = 3;

// These two classes are the ones folded into the unified ad when a unified ad is requested.
bool isContentOrAppInstall(const std::string& className)
{
    return className == kDVANativeContentAdClassName || className == kDVANativeAppInstallAdClassName;
}

// The entries of a native response: each element of "slots" written back as JSON, else the whole text.
std::vector<std::string> adEntries(const platform::Value& response, const std::string& text)
{
    const platform::Dictionary* dictionary = response.asDictionary();
    const platform::Value* slots = dictionary ? dictionary->get("slots") : nullptr;
    if (!slots)
        return {text};
    std::vector<std::string> entries;
    // If "slots" exists but is not an array, the list is empty, and setReturnedAdCount(0) then
    // gives a final "no fill".
    if (const platform::Array* list = slots->asArray()) {
        for (const auto& entry : *list)
            entries.push_back(platform::toJson(entry));
    }
    return entries;
}

} // namespace

std::unique_ptr<DVAAdLoader> DVAAdLoader::initWithAdUnitIDRootViewControllerAdTypesOptions(
    std::string adUnitID, platform::ViewController* rootViewController,
    const std::vector<std::string>& adTypes,
    const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options)
{
    return std::make_unique<DVAAdLoader>(PrivateTag{}, std::move(adUnitID), rootViewController, adTypes,
                                         options);
}

DVAAdLoader::DVAAdLoader(PrivateTag, std::string adUnitID, platform::ViewController* rootViewController,
                         const std::vector<std::string>& adTypes,
                         const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options)
    : m_adUnitID(std::move(adUnitID)), m_rootViewController(rootViewController),
      m_adLoaderConfiguration(DVAAdLoaderConfiguration::initWithAdTypesOptions(adTypes, options)),
      m_slot(DVASlot::initWithoutAdView())
{
    // Makes this loader the slot's owner, so the slot's response and failure callbacks come back
    // to the methods below.
    m_slot->setOwner(platform::WeakPtr<DVASlotOwner>(this));
    m_slot->setAdUnitID(m_adUnitID);
    // The configuration can be null; loadRequest then fails, and setDelegate accepts any delegate
    // without checking.
    if (m_adLoaderConfiguration) {
        auto option = m_adLoaderConfiguration->adConfiguration().optionNamed("DVACorrelatorAdLoaderOptions");
        if (auto* correlatorOption = dynamic_cast<DVACorrelatorAdLoaderOptions*>(option.get()))
            m_slot->setCorrelator(correlatorOption->correlator);
    }
    // This banner type is the size that bounds falls back to when no class supplies sizes.
    m_slot->setAdTypeAndReloadRequest(DVAAdType::bannerAdTypeForSize(kDVAAdSizeBanner), false);
}

DVAAdLoader::~DVAAdLoader()
{
    // Stops the slot from acting on this owner after the loader is destroyed.
    m_slot->cancelPendingAndFutureActions();
}

bool DVAAdLoader::requestsUnifiedNativeAd() const
{
    return m_adLoaderConfiguration && m_adLoaderConfiguration->adTypes().contains(kUnifiedNativeAdType);
}

std::optional<platform::Error> DVAAdLoader::delegateCheck(const DVALoadableClass& adClass) const
{
    std::string protocol = adClass.requiredDelegateProtocol();
    // When a unified ad is requested, content and app-install ads are delivered as unified ads, so
    // the delegate must conform to the unified protocol instead.
    if (requestsUnifiedNativeAd() &&
        (protocol == kDVANativeAppInstallAdLoaderDelegate || protocol == kDVANativeContentAdLoaderDelegate))
        protocol = kDVAUnifiedNativeAdLoaderDelegate;
    auto* delegate = m_delegate.get();
    if (delegate && delegate->conformsToProtocol(protocol))
        return std::nullopt;
    // A missing delegate fails the check and is reported as "(null)".
    std::string delegateClass = delegate ? delegate->className() : "(null)";
    return DVARequestErrorWithDescription(
        kDVAErrorInvalidArgument,
        DVAFormat("Delegate does not conform to the required protocol, %@. Add %@ to %@'s protocol list.",
                  {protocol, protocol, delegateClass}));
}

void DVAAdLoader::setDelegate(platform::WeakPtr<DVAAdLoaderDelegate> delegate)
{
    MAIN_THREAD_ONLY();
    // Clearing the delegate is never checked. A new delegate is checked against every ad type
    // class, and the first mismatch logs the error and restores the previous delegate.
    if (delegate == m_delegate)
        return;
    if (!delegate) {
        m_delegate.clear();
        return;
    }
    auto previous = std::exchange(m_delegate, delegate);
    if (!m_adLoaderConfiguration)
        return;
    for (const auto& adClass : m_adLoaderConfiguration->adTypeClasses()) {
        if (auto error = delegateCheck(*adClass)) {
            DVALogger::sharedInstance().logPublicMessage(error->localizedDescription());
            m_delegate = previous;
            return;
        }
    }
}

void DVAAdLoader::loadRequest(const DVARequest* request)
{
    MAIN_THREAD_ONLY();
    // Only one load can run at a time. m_loading is set before any check, so every early failure
    // goes through failLater, and its final failure clears the flag again.
    if (m_loading) {
        DVALogger::sharedInstance().logPublicMessage(
            "Another request already in progress. Ignoring new request.");
        return;
    }
    m_loading = true;
    DVAApplication::sharedInstance().runAdditionalEarlyActivities();
    if (!m_adLoaderConfiguration || m_adLoaderConfiguration->adTypeClasses().empty())
        return failLater(
            DVARequestErrorWithDescription(kDVAErrorInvalidRequest, "Must specify at least one ad type."));
    auto unifiedSwitch = DVASettingsObject("dvas:unified_native_ad:enable");
    if (requestsUnifiedNativeAd() && unifiedSwitch && !unifiedSwitch->boolValue())
        return failLater(DVARequestErrorWithDescription(kDVAErrorInvalidRequest,
                                                        "Requesting unified native ad is disabled."));

    platform::Array formatParameters;
    platform::Dictionary classParameters;
    for (const auto& adClass : m_adLoaderConfiguration->adTypeClasses()) {
        // If any single class refuses this loader, the whole load fails, wrapping that class's
        // error.
        if (auto allowed = adClass->canInitWithAdLoaderError(*this); allowed.isError())
            return failLater(DVARequestErrorWithUnderlyingError(kDVAErrorInvalidRequest, allowed.error()));
        platform::Dictionary parameters = adClass->requestParametersForAdLoader(*this);
        // A class with empty parameters is left out of the format parameters and of
        // classParameters. Later lookups for it in validAdSizes and adPreprocessorDidFinish then
        // find nothing.
        if (parameters.size() == 0)
            continue;
        formatParameters.push_back(parameters);
        classParameters.set(adClass->className(), std::move(parameters));
    }
    m_adLoaderConfiguration->setAdClassRequestParameters(classParameters);

    platform::Dictionary requestParameters = m_adLoaderConfiguration->requestParameters();
    int64_t requestedAdCount = 1;
    // Without max_num_ads the loader expects one ad; zero or a negative count fails the request.
    if (const platform::Value* count = requestParameters.get("max_num_ads")) {
        requestedAdCount = count->integerValue();
        if (requestedAdCount < 1)
            return failLater(DVARequestErrorWithDescription(kDVAErrorInvalidRequest,
                                                            "Requested ad count must be positive."));
    }
    // A new results object is made for each load. Its deliverer holds the loader weakly, so
    // results posted after the loader is gone are dropped.
    m_loadResults = std::make_unique<DVAAdLoadResults>(
        requestedAdCount, [weakSelf = platform::WeakPtr<DVAAdLoader>(this)](auto result, bool isFinalResult) {
            if (auto* self = weakSelf.get())
                self->handleLoadResultIsFinalResult(std::move(result), isFinalResult);
        });

    // Works on request->copy(), or on a fresh request when none is given, before setting the
    // loader's own parameters.
    auto loadRequest = request ? request->copy() : std::make_unique<DVARequest>();
    loadRequest->setFormatParameters(std::move(formatParameters));
    loadRequest->setResponseType(kNativeResponseVersion);
    loadRequest->setAdConfigurationParameters(std::move(requestParameters));
    m_slot->loadRequest(*loadRequest);
}

void DVAAdLoader::failLater(platform::Error error)
{
    // The failure reaches the delegate on a later main-queue turn, never inside the loadRequest
    // call.
    platform::DispatchQueue::main().async(
        [weakSelf = platform::WeakPtr<DVAAdLoader>(this), error = std::move(error)] {
            if (auto* self = weakSelf.get())
                self->handleFailedRequestWithRequestErrorIsFinalResult(error, true);
        });
}

std::optional<platform::Rect> DVAAdLoader::bounds() const
{
    auto sizes = validAdSizes();
    // The first size found in any class's "sz_array" wins; otherwise the slot's ad type gives the
    // size.
    DVAAdSize size = sizes.empty() ? m_slot->adType().adSize() : sizes.front();
    return platform::Rect{{0, 0}, DVAResolveAdSizeToCGSize(size)};
}

std::vector<DVAAdSize> DVAAdLoader::validAdSizes() const
{
    std::vector<DVAAdSize> sizes;
    if (!m_adLoaderConfiguration)
        return sizes;
    // Sizes from every class are collected in the parameter map's own order.
    for (const auto& [name, parameters] : m_adLoaderConfiguration->adClassRequestParameters()) {
        const platform::Dictionary* dictionary = parameters.asDictionary();
        const platform::Value* boxedSizes = dictionary ? dictionary->get("sz_array") : nullptr;
        if (const platform::Array* list = boxedSizes ? boxedSizes->asArray() : nullptr) {
            for (const auto& boxed : *list)
                sizes.push_back(DVAMakeAdSizeFromNSValue(boxed));
        }
    }
    return sizes;
}

void DVAAdLoader::slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error& error)
{
    // A slot failure always ends the load.
    handleFailedRequestWithRequestErrorIsFinalResult(error, true);
}

platform::ErrorOr<DVASlotAdResponseHandling>
DVAAdLoader::slotShouldProcessAdResponseError(DVASlot&, const std::shared_ptr<DVAAd>& ad)
{
    std::string text = ad->adHTML().value_or("");
    auto response = platform::parseJson(text);
    // An ad HTML that does not parse is returned to the slot as an invalid-response error, and no
    // preprocessing starts.
    if (response.isError())
        return DVARequestErrorWithDefaultDescription(kDVAErrorReceivedInvalidResponse);
    // Stored here because adPreprocessorDidFinish reads it later to mark each ad dictionary.
    m_renderTestAdLabel = ad->renderTestAdLabel().value_or(false);
    auto entries = adEntries(response.value(), text);
    // The returned count is set before any preprocessor starts, so results arriving early can
    // already drain. For example, a response with three slots runs preprocessors for indexes 0, 1
    // and 2.
    if (m_loadResults)
        m_loadResults->setReturnedAdCount(static_cast<int64_t>(entries.size()));
    for (std::size_t index = 0; index < entries.size(); ++index)
        preprocessAdJSONAtIndex(std::move(entries[index]), static_cast<int64_t>(index));
    return DVASlotAdResponseHandling::TakenByOwner;
}

void DVAAdLoader::slotWillProcessMediatedAdResponse(DVASlot&, const std::shared_ptr<DVAAd>& ad)
{
    ad->setMediationDelegate(this);
}

std::optional<DVAMediationConnectorKind>
DVAAdLoader::mediationConnectorKindForNetwork(const DVAMediationNetworkConfig& network) const
{
    // A network with no response type is always treated as a native ad. Otherwise the first class
    // that names a connector kind decides it.
    if (network.responseType().empty())
        return DVAMediationConnectorKind::NativeAd;
    if (!m_adLoaderConfiguration)
        return std::nullopt;
    for (const auto& adClass : m_adLoaderConfiguration->adTypeClasses()) {
        if (auto kind = adClass->mediationConnectorKindForNetwork(network))
            return kind;
    }
    return std::nullopt;
}

void DVAAdLoader::adProcessMediatedAdWithCompletionHandler(
    const std::shared_ptr<DVAAd>&, std::shared_ptr<DVAMediatedAd> mediatedAd,
    std::function<void(std::optional<platform::Error>)> completion)
{
    auto nativeAd = mediatedAd ? mediatedAd->loadableAdForAdLoader(*this) : nullptr;
    if (!nativeAd)
        return completion(DVARequestErrorWithDefaultDescription(kDVAErrorReceivedInvalidResponse));
    auto adClass = nativeAd->adClass();
    if (auto error = adClass ? delegateCheck(*adClass) : std::nullopt)
        return completion(std::move(error));
    // Holding the ad in m_nativeAds keeps it alive while its assets load, since the callback
    // captures it only weakly.
    m_nativeAds.push_back(nativeAd);
    nativeAd->setAdUnitID(m_adUnitID);
    nativeAd->setRootViewController(m_rootViewController.get());
    std::weak_ptr<DVALoadable> weakAd = nativeAd;
    nativeAd->loadAssetsWithCompletionHandler([weakSelf = platform::WeakPtr<DVAAdLoader>(this), weakAd,
                                               completion = std::move(completion)](auto error) {
        auto* self = weakSelf.get();
        auto ad = weakAd.lock();
        if (!self || !ad)
            return;
        if (error) {
            // On an asset error the ad is dropped here. On success it is dropped by
            // adDidFinishLoadingAssetsIsFinalResult.
            std::erase(self->m_nativeAds, ad);
            return completion(std::move(error));
        }
        // Mediated ads skip m_loadResults and are always delivered as the final result.
        completion(std::nullopt);
        // The completion may have let the loader go.
        if (auto* stillHere = weakSelf.get())
            stillHere->adDidFinishLoadingAssetsIsFinalResult(ad, true);
    });
}

void DVAAdLoader::preprocessAdJSONAtIndex(std::string adJSON, int64_t index)
{
    auto preprocessor = DVAAdPreprocessor::initWithAdUnitID(m_adUnitID);
    auto* preprocessorPointer = preprocessor.get();
    // The preprocessor lives in m_adPreprocessors until adPreprocessorDidFinish removes it. The
    // raw pointer is only used to find it there.
    m_adPreprocessors.push_back(std::move(preprocessor));
    preprocessorPointer->preprocessNativeAdJSONCompletionHandler(
        std::move(adJSON), [weakSelf = platform::WeakPtr<DVAAdLoader>(this), preprocessorPointer,
                            index](auto adConfiguration, auto slot, auto) {
            if (auto* self = weakSelf.get())
                self->adPreprocessorDidFinish(preprocessorPointer, index, adConfiguration, std::move(slot));
        });
}

void DVAAdLoader::adPreprocessorDidFinish(DVAAdPreprocessor* preprocessor, int64_t index,
                                          const std::optional<platform::Value>& adConfiguration,
                                          std::shared_ptr<DVASlot> slot)
{
    auto registry = DVARegisteredNativeAdClasses();
    auto responseClass =
        adConfiguration && registry ? registry->adClassForNativeResponse(*adConfiguration) : nullptr;
    std::set<std::string> accepted;
    // A requested unified class accepts responses of the app-install and content classes, not of
    // the unified class itself.
    for (const auto& adClass : m_adLoaderConfiguration->adTypeClasses()) {
        if (adClass->className() == kDVAUnifiedNativeAdClassName) {
            accepted.insert(kDVANativeAppInstallAdClassName);
            accepted.insert(kDVANativeContentAdClassName);
            continue;
        }
        accepted.insert(adClass->className());
    }
    std::shared_ptr<DVALoadable> nativeAd;
    const platform::Dictionary* firstAd =
        adConfiguration ? DVAFirstAdFromNativeResponse(*adConfiguration) : nullptr;
    if (responseClass && accepted.contains(responseClass->className()) && firstAd) {
        platform::Dictionary adDictionary = *firstAd;
        if (m_renderTestAdLabel)
            adDictionary.set("render_test_ad_label", "1");
        nativeAd = responseClass->initWithDictionaryOptions(adDictionary,
                                                            m_adLoaderConfiguration->adConfiguration());
    }
    if (nativeAd) {
        // When a unified ad is requested, content and app-install ads are checked against the
        // unified class's request parameters, not their own.
        std::string parametersName =
            requestsUnifiedNativeAd() && isContentOrAppInstall(responseClass->className())
                ? kDVAUnifiedNativeAdClassName
                : responseClass->className();
        auto classParameters = m_adLoaderConfiguration->adClassRequestParameters();
        const platform::Value* parameters = classParameters.get(parametersName);
        if (!nativeAd->hasValidConfigurationForRequestParameters(parameters ? parameters->asDictionary()
                                                                            : nullptr))
            nativeAd.reset();
    }
    if (nativeAd) {
        nativeAd->setSlot(std::move(slot));
        loadAssetsForNativeAdIndex(std::move(nativeAd), index);
    } else if (m_loadResults) {
        m_loadResults->insertAdLoadResultAtIndex(
            DVARequestErrorWithDefaultDescription(kDVAErrorReceivedInvalidResponse), index);
    }
    std::erase_if(m_adPreprocessors, [&](const auto& held) { return held.get() == preprocessor; });
}

void DVAAdLoader::loadAssetsForNativeAdIndex(std::shared_ptr<DVALoadable> nativeAd, int64_t index)
{
    // Kept in m_nativeAds while its assets load; adDidFinishLoadingAssetsIsFinalResult removes it
    // when it is delivered.
    m_nativeAds.push_back(nativeAd);
    nativeAd->setAdUnitID(m_adUnitID);
    nativeAd->setRootViewController(m_rootViewController.get());
    std::weak_ptr<DVALoadable> weakAd = nativeAd;
    nativeAd->loadAssetsWithCompletionHandler([weakSelf = platform::WeakPtr<DVAAdLoader>(this), weakAd,
                                               index](std::optional<platform::Error> error) {
        auto* self = weakSelf.get();
        auto ad = weakAd.lock();
        // Without m_loadResults, because the load has already ended, a late asset result is
        // dropped.
        if (!self || !self->m_loadResults || !ad)
            return;
        if (error) {
            // An asset failure fills the same index with an internal error, so the order of
            // results is kept.
            self->m_loadResults->insertAdLoadResultAtIndex(
                DVARequestErrorWithDescription(kDVAErrorInternalError, "Error loading native ad assets."),
                index);
            return;
        }
        self->m_loadResults->insertAdLoadResultAtIndex(ad, index);
    });
}

void DVAAdLoader::handleLoadResultIsFinalResult(DVAAdLoadResults::Result result, bool isFinalResult)
{
    if (auto* error = std::get_if<platform::Error>(&result))
        return handleFailedRequestWithRequestErrorIsFinalResult(*error, isFinalResult);
    // A null ad in the result delivers nothing.
    if (auto nativeAd = std::get<std::shared_ptr<DVALoadable>>(result))
        adDidFinishLoadingAssetsIsFinalResult(nativeAd, isFinalResult);
}

void DVAAdLoader::adDidFinishLoadingAssetsIsFinalResult(const std::shared_ptr<DVALoadable>& nativeAd,
                                                        bool isFinalResult)
{
    std::erase(m_nativeAds, nativeAd);
    auto adClass = nativeAd->adClass();
    // The delegate is checked again at delivery, since it may have changed during the load. A
    // mismatch is reported as an error with the same finality.
    if (auto error = adClass ? delegateCheck(*adClass) : std::nullopt) {
        return handleFailedRequestWithRequestErrorIsFinalResult(
            DVARequestErrorWithUnderlyingError(kDVAErrorInvalidRequest, *error), isFinalResult);
    }
    if (isFinalResult) {
        // Load state is cleared before the callbacks below, so they may start a new load.
        m_loading = false;
        m_loadResults.reset();
    }
    std::shared_ptr<DVALoadable> delivered = nativeAd;
    if (requestsUnifiedNativeAd() && adClass && isContentOrAppInstall(adClass->className()))
        delivered = nativeAd->unifiedAd();
    // The delegate may let the loader go.
    platform::WeakPtr<DVAAdLoader> weakSelf(this);
    if (delivered)
        delivered->adLoaderDidReceiveAd(*this);
    // weakSelf tells whether the delivery callback let the loader go; finishLoading runs only if
    // it is still alive.
    if (isFinalResult && weakSelf)
        finishLoading();
}

void DVAAdLoader::handleFailedRequestWithRequestErrorIsFinalResult(
    const std::optional<platform::Error>& error, bool isFinalResult)
{
    if (isFinalResult) {
        m_loading = false;
        m_loadResults.reset();
    }
    platform::WeakPtr<DVAAdLoader> weakSelf(this);
    if (auto* delegate = m_delegate.get()) {
        delegate->adLoaderDidFailToReceiveAdWithError(
            *this, DVARequestErrorFromError(
                       error.value_or(DVARequestErrorWithDefaultDescription(kDVAErrorInternalError))));
    }
    // If there is no delegate the failure is not reported, but the final-result state is still
    // cleared.
    if (isFinalResult && weakSelf)
        finishLoading();
}

void DVAAdLoader::finishLoading()
{
    if (auto* delegate = m_delegate.get())
        delegate->adLoaderDidFinishLoading(*this);
}

} // namespace ads
