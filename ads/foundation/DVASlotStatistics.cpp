/*
 * Records one slot's mediation adapter statistics and renders them as report parameters. Adapter
 * timings live in the timing manager under the single category "adapter", which is restarted for
 * each adapter. When one ends, its duration and exit code, or a fill-status dictionary, are
 * appended to arrays in the statistics core under "adapter_duration", "adapter_exit" and
 * "adapter_fill_status". The parameter getters read those arrays back and join them into text. The
 * identifier goes to both the core and the timing manager, which key their stored state by it.
 */
#include "ads/foundation/DVASlotStatistics.h"

#include <map>

namespace ads {

namespace {

constexpr const char* adapterTimingName = "adapter";

// An absent array gives an empty string. Otherwise each element's string form is joined with the
// separator, so ["3","-1"] with "," gives "3,-1".
std::string joined(const std::optional<platform::Array>& array, std::string_view separator)
{
    std::string text;
    if (!array)
        return text;
    for (std::size_t index = 0; index < array->size(); ++index) {
        if (index > 0)
            text.append(separator);
        text.append((*array)[index].stringValue());
    }
    return text;
}

// Null, not an empty string, for no entries. Each entry becomes allocation.exit.duration, and
// entries are joined with "_", as in "x.1.10_y.2.10".
std::optional<std::string> fillStatusStringFromArray(const std::vector<platform::Dictionary>& entries)
{
    if (entries.empty())
        return std::nullopt;
    std::string text;
    for (const auto& entry : entries) {
        if (!text.empty())
            text += '_';
        text += entry.valueForKey("fill_status_allocation_id").stringValue() + "." +
                entry.valueForKey("fill_status_exit").stringValue() + "." +
                entry.valueForKey("fill_status_duration").stringValue();
    }
    return text;
}

// Keeps only the elements that are dictionaries and skips anything else in the stored array.
std::vector<platform::Dictionary> fillStatusEntries(const std::optional<platform::Array>& array)
{
    std::vector<platform::Dictionary> entries;
    if (!array)
        return entries;
    for (const auto& element : *array) {
        if (const auto* dictionary = element.asDictionary())
            entries.push_back(*dictionary);
    }
    return entries;
}

} // namespace

DVASlotStatistics::DVASlotStatistics() : m_statisticsCore(DVAStatisticsCore::create()) {}

DVASlotStatistics::~DVASlotStatistics()
{
    // Saves pending statistics at once, so the last appends of a slot that goes away are stored.
    m_statisticsCore->savePendingStatisticsNow();
}

void DVASlotStatistics::setIdentifier(std::string identifier)
{
    // An unchanged identifier is not passed on to the core or the timing manager again.
    if (identifier == m_identifier)
        return;
    m_identifier = std::move(identifier);
    m_statisticsCore->setIdentifier(m_identifier);
    m_timingManager.setIdentifier(m_identifier);
}

void DVASlotStatistics::takeUpStatisticsOf(DVASlotStatistics& loadingSlot)
{
    // Taken from the loading slot itself rather than from what is stored: two slots of one ad unit
    // both store under its key, and either may have stored last.
    m_statisticsCore->takeUpArraysOf(loadingSlot.m_statisticsCore->statistics());
}

platform::Dictionary DVASlotStatistics::statistics() const
{
    return m_statisticsCore->statistics();
}

std::shared_ptr<DVATiming> DVASlotStatistics::timingNamed(std::string_view name) const
{
    return m_timingManager.timingForCategory(name);
}

void DVASlotStatistics::startTimingNamedWithExplicitEnd(std::string name, bool explicitEnd)
{
    // Any timing of this name is removed first, so a restart begins a fresh timing rather than
    // adding a second one with the same category.
    m_timingManager.removeTimingForCategory(name);
    auto timing = m_timingManager.addTimingWithCategory(std::move(name));
    // The explicit-end flag is set before start. With it set, the elapsed time reads 0 until end
    // is called.
    timing->setExplicitEnd(explicitEnd);
    timing->start();
}

void DVASlotStatistics::endTimingNamed(std::string_view name)
{
    if (auto timing = timingNamed(name))
        timing->end();
}

void DVASlotStatistics::startTimingAdapter()
{
    // The adapter timing takes an explicit end, so its duration runs from start to the end call.
    startTimingNamedWithExplicitEnd(adapterTimingName, true);
}

void DVASlotStatistics::endTimingAdapterWithExitCode(int64_t exitCode)
{
    // The timing is ended before it is read, so the appended duration is the finished span. "0" is
    // appended when no adapter timing exists.
    endTimingNamed(adapterTimingName);
    auto timing = timingNamed(adapterTimingName);
    m_statisticsCore->appendStringToArrayForKey(timing ? timing->elapsedMillisecondsString() : "0",
                                                "adapter_duration");
    // Each call appends one duration and one exit code, so the two arrays stay the same length and
    // index-aligned.
    m_statisticsCore->appendStringToArrayForKey(std::to_string(exitCode), "adapter_exit");
}

void DVASlotStatistics::endTimingAdapterWithFillStatusAllocationID(int64_t fillStatus,
                                                                   std::optional<std::string> allocationID)
{
    endTimingNamed(adapterTimingName);
    // Without an allocation id the timing still ends, but nothing is appended.
    if (!allocationID)
        return;
    auto timing = timingNamed(adapterTimingName);
    // Every field is stored as a string, the form fillStatusStringFromArray reads back.
    m_statisticsCore->appendDictionaryToArrayForKey(
        platform::Dictionary{
            {"fill_status_allocation_id", *allocationID},
            {"fill_status_exit", std::to_string(fillStatus)},
            {"fill_status_duration", timing ? timing->elapsedMillisecondsString() : "0"},
        },
        "adapter_fill_status");
}

void DVASlotStatistics::resetTimingAdapters()
{
    // Clears only exit codes and durations. Fill statuses have their own reset.
    m_statisticsCore->removeObjectForKey("adapter_exit");
    m_statisticsCore->removeObjectForKey("adapter_duration");
}

void DVASlotStatistics::resetFillStatus()
{
    m_statisticsCore->removeObjectForKey("adapter_fill_status");
}

std::string DVASlotStatistics::adapterExitCodesParameter() const
{
    return joined(m_statisticsCore->arrayForKey("adapter_exit"), ",");
}

std::string DVASlotStatistics::adapterDurationsParameter() const
{
    return joined(m_statisticsCore->arrayForKey("adapter_duration"), ",");
}

std::optional<std::string> DVASlotStatistics::adapterFillStatusParameter() const
{
    return fillStatusStringFromArray(fillStatusEntries(m_statisticsCore->arrayForKey("adapter_fill_status")));
}

std::optional<std::string> DVASlotStatistics::adapterFillStatusParameterOrderedByAllocationIDs(
    const std::vector<std::string>& allocationIDs) const
{
    // Keyed by allocation id, and insert_or_assign keeps the last entry for each id: after x.1 and
    // then x.3, the map holds x.3.
    std::map<std::string, platform::Dictionary, std::less<>> byAllocationID;
    for (auto& entry : fillStatusEntries(m_statisticsCore->arrayForKey("adapter_fill_status")))
        byAllocationID.insert_or_assign(entry.valueForKey("fill_status_allocation_id").stringValue(), entry);
    std::vector<platform::Dictionary> ordered;
    // Follows the caller's order. An id asked for twice appears twice, and ids with no entry are
    // skipped, so y,x,y,z gives y.2, x.3, y.2. If none are found, the result is null.
    for (const auto& allocationID : allocationIDs) {
        if (auto found = byAllocationID.find(allocationID); found != byAllocationID.end())
            ordered.push_back(found->second);
    }
    return fillStatusStringFromArray(ordered);
}

} // namespace ads
