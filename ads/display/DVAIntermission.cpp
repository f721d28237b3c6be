/*
 * Runs one slot's full-screen session. A participant moves from the active list to the
 * deactivating list and then out, and the session is running while either list is non-empty.
 * willEnd runs when the last active participant begins leaving, and didEnd runs once nobody is
 * left leaving either. The join and leave calls first sweep out participants that were freed
 * without leaving, and that sweep can end the session itself. The deactivation queue is suspended
 * while anyone is leaving, which makes foreground dismissals run one after another.
 */
#include "ads/display/DVAIntermission.h"

#include "ads/loading/DVASlot.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Application.h"

#include <algorithm>

namespace ads {

// Construction goes only through make_shared with the private tag, so every session is
// shared-owned and shared_from_this works inside it. Nothing is given to the slot here.
std::shared_ptr<DVAIntermission> DVAIntermission::initWithSlot(const std::shared_ptr<DVASlot>& slot)
{
    if (!slot)
        return nullptr;
    return std::make_shared<DVAIntermission>(PrivateTag{}, slot);
}

// Reuses the slot's current session when it is a DVAIntermission; otherwise it makes one and gives
// it to the slot. Two participants of one slot therefore share a session.
std::shared_ptr<DVAIntermission> DVAIntermission::intermissionForSlot(const std::shared_ptr<DVASlot>& slot)
{
    MAIN_THREAD_ONLY();
    if (!slot)
        return nullptr;
    if (auto current = std::dynamic_pointer_cast<DVAIntermission>(slot->intermission()))
        return current;
    auto intermission = initWithSlot(slot);
    slot->setIntermission(intermission);
    return intermission;
}

DVAIntermission::DVAIntermission(PrivateTag, const std::shared_ptr<DVASlot>& slot) : m_slot(slot)
{
    // A limit of one makes the queue serial: one foreground dismissal at a time.
    m_deactivationQueue.setMaxConcurrentOperationCount(1);
}

// The sweep may end the session on its own. If someone is still active, both end steps run. If
// only departures are pending, only didEnd runs, because willEnd already ran when the last active
// participant began leaving. Suspending the queue lets no further queued dismissal start.
DVAIntermission::~DVAIntermission()
{
    // A session dropped half-way still gives the screen back: idle timer, status bar, end notification.
    cleanUpDeallocatedParticipants();
    if (m_activeParticipantsCount > 0) {
        willEnd();
        didEnd();
    } else if (m_deactivatingParticipantsCount > 0) {
        didEnd();
    }
    m_deactivationQueue.setSuspended(true);
}

// Entries are matched by address. A freed entry reads null and never matches.
bool DVAIntermission::contains(const Participants& participants, const DVAIntermitting& participant)
{
    return std::any_of(participants.begin(), participants.end(),
                       [&](const auto& entry) { return entry.get() == &participant; });
}

void DVAIntermission::remove(Participants& participants, const DVAIntermitting& participant)
{
    std::erase_if(participants, [&](const auto& entry) { return entry.get() == &participant; });
}

void DVAIntermission::addParticipant(platform::WeakPtr<DVAIntermitting> participant)
{
    MAIN_THREAD_ONLY();
    if (!participant)
        return;
    // Holds the session until the call returns, in case a callback drops its last owner.
    auto protect = shared_from_this();
    cleanUpDeallocatedParticipants();
    // begin needs the first participant to decide whether the slot's ad stays viewable, so it runs
    // before that participant is listed.
    if (!isRunning())
        begin(*participant);
    // Joining twice changes nothing, so the count stays equal to the list size.
    if (contains(m_activeParticipants, *participant))
        return;
    m_activeParticipants.push_back(participant);
    ++m_activeParticipantsCount;
}

void DVAIntermission::participantWillOverrideStatusBarVisibility(DVAIntermitting&)
{
    MAIN_THREAD_ONLY();
    m_statusBarOverridden = true;
}

void DVAIntermission::participantWillRelinquishScreen(DVAIntermitting& participant)
{
    MAIN_THREAD_ONLY();
    auto protect = shared_from_this();
    cleanUpDeallocatedParticipants();
    // Foreground dismissals wait until this participant has fully left.
    m_deactivationQueue.setSuspended(true);
    // Only an active participant moves to the deactivating list. For any other caller the call
    // ends here, after the suspension above.
    auto entry = std::find_if(m_activeParticipants.begin(), m_activeParticipants.end(),
                              [&](const auto& active) { return active.get() == &participant; });
    if (entry == m_activeParticipants.end())
        return;
    m_deactivatingParticipants.push_back(*entry);
    m_activeParticipants.erase(entry);
    --m_activeParticipantsCount;
    ++m_deactivatingParticipantsCount;
    // With an interstitial and a browser both active, only the second will-relinquish call runs
    // willEnd.
    if (m_activeParticipantsCount == 0)
        willEnd();
}

void DVAIntermission::participantDidRelinquishScreen(DVAIntermitting& participant)
{
    MAIN_THREAD_ONLY();
    auto protect = shared_from_this();
    cleanUpDeallocatedParticipants();
    // A participant that skipped the will step goes through it now, so willEnd still comes before
    // didEnd.
    if (contains(m_activeParticipants, participant))
        participantWillRelinquishScreen(participant);
    if (contains(m_deactivatingParticipants, participant)) {
        remove(m_deactivatingParticipants, participant);
        --m_deactivatingParticipantsCount;
        // didEnd runs only when nobody is active or leaving. A browser leaving while its
        // interstitial stays ends nothing.
        if (!isRunning())
            didEnd();
    }
    // Queued dismissals resume once nobody is leaving, whoever the caller is.
    if (m_deactivatingParticipantsCount == 0)
        m_deactivationQueue.setSuspended(false);
}

std::vector<DVAIntermitting*> DVAIntermission::activeParticipants() const
{
    std::vector<DVAIntermitting*> live;
    for (const auto& participant : m_activeParticipants) {
        // Freed entries are skipped here but stay in the list; only the sweep removes them.
        if (auto* alive = participant.get())
            live.push_back(alive);
    }
    return live;
}

void DVAIntermission::begin(const DVAIntermitting& firstParticipant)
{
    // Announces the session by notification and then to the slot. It records the app's idle timer
    // and status bar for willEnd to restore, keeps the screen awake, and watches for foreground
    // returns.
    platform::NotificationCenter::defaultCenter().post(
        kDVAAdModalViewControllerWillPresentFullScreenNotification, this);
    auto slot = m_slot.lock();
    if (slot)
        slot->adWillPresentScreen();
    auto& application = platform::Application::shared();
    m_publisherIdleTimerDisabled = application.isIdleTimerDisabled();
    application.setIdleTimerDisabled(true);
    m_statusBarWasOriginallyHidden = application.isStatusBarHidden();
    // The slot's ad is out of sight while the session lasts, unless it is the ad itself that shows.
    if (slot && slot->ad() && !firstParticipant.keepsSlotAdOnScreen())
        slot->viewability().updateVisibility(false);
    m_foregroundObserver = platform::NotificationCenter::defaultCenter().addObserver(
        platform::ApplicationWillEnterForegroundNotification, nullptr,
        [weakSelf = weak_from_this()](const platform::Notification&) {
            if (auto self = weakSelf.lock())
                self->applicationWillEnterForeground();
        });
}

void DVAIntermission::willEnd()
{
    auto& application = platform::Application::shared();
    // The idle timer always goes back to the app's own setting. The status bar is restored only
    // after an announced override, so a status bar hidden without announcement stays hidden.
    application.setIdleTimerDisabled(m_publisherIdleTimerDisabled);
    if (m_statusBarOverridden)
        application.setStatusBarHidden(m_statusBarWasOriginallyHidden);
    if (auto slot = m_slot.lock())
        slot->adWillDismissScreen();
}

void DVAIntermission::didEnd()
{
    // Visibility is re-read from the monitored view rather than assumed true once the screen is
    // given back.
    m_foregroundObserver.reset();
    platform::NotificationCenter::defaultCenter().post(
        kDVAAdModalViewControllerDidDismissFullScreenNotification, this);
    auto slot = m_slot.lock();
    if (!slot)
        return;
    slot->adDidDismissScreen();
    if (slot->ad())
        slot->viewability().updateVisibility(slot->viewability().monitoredViewVisible());
}

// Recounts from the lists after dropping freed entries, and acts only if a count fell. Example:
// with one active participant freed, active goes from 1 to 0, so willEnd runs; with nobody
// leaving, the queue resumes and didEnd runs.
void DVAIntermission::cleanUpDeallocatedParticipants()
{
    int64_t oldActiveCount = m_activeParticipantsCount;
    int64_t oldDeactivatingCount = m_deactivatingParticipantsCount;
    std::erase_if(m_activeParticipants, [](const auto& participant) { return !participant; });
    std::erase_if(m_deactivatingParticipants, [](const auto& participant) { return !participant; });
    m_activeParticipantsCount = static_cast<int64_t>(m_activeParticipants.size());
    m_deactivatingParticipantsCount = static_cast<int64_t>(m_deactivatingParticipants.size());
    bool activeFell = m_activeParticipantsCount < oldActiveCount;
    bool deactivatingFell = m_deactivatingParticipantsCount < oldDeactivatingCount;
    if (!activeFell && !deactivatingFell)
        return;
    if (activeFell && m_activeParticipantsCount == 0)
        willEnd();
    if (m_deactivatingParticipantsCount != 0)
        return;
    m_deactivationQueue.setSuspended(false);
    if (m_activeParticipantsCount == 0)
        didEnd();
}

void DVAIntermission::applicationWillEnterForeground()
{
    MAIN_THREAD_ONLY();
    auto protect = shared_from_this();
    // A participant may leave (and others may join) while being asked.
    Participants participants = m_activeParticipants;
    for (const auto& weakParticipant : participants) {
        auto* participant = weakParticipant.get();
        if (!participant)
            continue;
        // Dismissals are only queued, so every live participant hears didReturnToApplication
        // first, in join order.
        if (participant->shouldDismissOnApplicationEnteringForeground()) {
            // One at a time, each only after the one before has fully left (the queue is suspended
            // while anyone is leaving).
            m_deactivationQueue.addOperation([weakSelf = weak_from_this(), weakParticipant] {
                // The operation blocks until the main thread has asked the participant. It
                // rechecks that the session and participant still exist and that the participant
                // is still active, since either may have left while it waited.
                platform::DispatchQueue::main().sync([&] {
                    auto self = weakSelf.lock();
                    auto* target = weakParticipant.get();
                    if (self && target && contains(self->m_activeParticipants, *target))
                        target->relinquishScreenWithCompletion({});
                });
            });
        }
        // Read again because the participant may have gone while it was being asked.
        if (auto* stillThere = weakParticipant.get())
            stillThere->didReturnToApplication();
    }
}

} // namespace ads
