#pragma once

// The full-screen session of one slot: it runs while anything covers the app on behalf of the slot's
// ad (an interstitial, an expanded or resized ad, the in-app browser, a store sheet, a composer, an
// alert). The first participant to arrive starts it and the last one to leave ends it; the slot's
// owner hears both ends as will-present, will-dismiss and did-dismiss screen. While it runs the screen
// stays awake, the creative is told it is hidden, and a return from the background closes, one after
// the other, the participants that ask for it. It restores the idle timer and, when a participant
// changed it, the status bar.
//
// Shared-owned: each participant keeps the session while it takes part; the slot holds it weakly.
// Participants are held weakly: one freed on screen drops out at the next participant call. Main
// thread only; foreground dismissals are queued on a serial operation queue that hops to the main
// thread and waits while any participant is still leaving.

#include "ads/display/DVAIntermitting.h"
#include "ads/loading/DVASlotIntermission.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ads {

class DVASlot;

class DVAIntermission final : public DVASlotIntermission,
                              public std::enable_shared_from_this<DVAIntermission> {
    struct PrivateTag {};

public:
    // Null for a null slot: a session always belongs to a slot.
    static std::shared_ptr<DVAIntermission> initWithSlot(const std::shared_ptr<DVASlot>& slot);
    // The slot's session, or a new one that the slot is given; null for a null slot. What a participant
    // that is about to take the screen joins.
    static std::shared_ptr<DVAIntermission> intermissionForSlot(const std::shared_ptr<DVASlot>& slot);

    DVAIntermission(PrivateTag, const std::shared_ptr<DVASlot>& slot);
    ~DVAIntermission() override;
    DVAIntermission(const DVAIntermission&) = delete;
    DVAIntermission& operator=(const DVAIntermission&) = delete;

    std::shared_ptr<DVASlot> slot() const { return m_slot.lock(); }

    // Starts the session when nobody takes part yet (also nobody leaving). A null participant is ignored.
    void addParticipant(platform::WeakPtr<DVAIntermitting> participant);
    // A participant is about to change the status bar: the session puts it back at the end.
    void participantWillOverrideStatusBarVisibility(DVAIntermitting& participant);
    void participantWillRelinquishScreen(DVAIntermitting& participant);
    // Runs the "will" step first for a participant that skipped it.
    void participantDidRelinquishScreen(DVAIntermitting& participant);

    // The live participants on screen, in the order they joined.
    std::vector<DVAIntermitting*> activeParticipants() const;
    bool isRunning() const { return m_activeParticipantsCount + m_deactivatingParticipantsCount > 0; }

private:
    using Participants = std::vector<platform::WeakPtr<DVAIntermitting>>;

    static bool contains(const Participants& participants, const DVAIntermitting& participant);
    static void remove(Participants& participants, const DVAIntermitting& participant);

    void begin(const DVAIntermitting& firstParticipant);
    void willEnd();
    void didEnd();
    void cleanUpDeallocatedParticipants();
    void setDeactivationSuspended(bool suspended);
    void applicationWillEnterForeground();

    bool m_publisherIdleTimerDisabled{false};
    std::weak_ptr<DVASlot> m_slot;
    bool m_statusBarWasOriginallyHidden{false};
    int64_t m_activeParticipantsCount{0};
    int64_t m_deactivatingParticipantsCount{0};
    Participants m_activeParticipants;
    Participants m_deactivatingParticipants;
    platform::OperationQueue m_deactivationQueue;
    bool m_statusBarOverridden{false};
    std::unique_ptr<platform::ObserverToken> m_foregroundObserver;
};

} // namespace ads
