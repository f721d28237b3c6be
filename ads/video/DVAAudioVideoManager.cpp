/*
 * Tracks the players playing video, the players making sound and the players whose sound the user
 * started, and moves the audio session as these sets fill and empty. Video reports feed the sound
 * reports: an audible video start registers its sound first, and a video pause stops its sound
 * first, so each sound path sees the playing set from before the change. Silent video gets a
 * mixable ambient mode, automatic sound a solo mode, and user-started sound playback. The delegate
 * hears only of the first start and the last stop of video or audio, through one weak-pointer
 * check.
 */
#include "ads/video/DVAAudioVideoManager.h"

#include "ads/foundation/DVAAudioSession.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVASettings.h"
#include "platform/media/VideoPlayer.h"
#include "platform/runloop/MainThread.h"

namespace ads {

std::shared_ptr<DVAAudioVideoManager> DVAAudioVideoManager::create()
{
    return create(DVAAudioSession::sharedInstance());
}

std::shared_ptr<DVAAudioVideoManager> DVAAudioVideoManager::create(DVAAudioSession& audioSession)
{
    // Below 7.0.0 no manager exists, so callers must handle null.
    if (!DVADevice::sharedInstance().isOSAtLeastMajorMinorPatch(7, 0, 0))
        return nullptr;
    auto manager = std::make_shared<DVAAudioVideoManager>(PrivateTag{}, audioSession);
    // Starting unmanaged enables the session the manager will drive.
    manager->setAudioSessionIsApplicationManaged(false);
    return manager;
}

DVAAudioVideoManager::DVAAudioVideoManager(PrivateTag, DVAAudioSession& audioSession)
    : m_audioSession(audioSession)
{
}

void DVAAudioVideoManager::setAudioSessionIsApplicationManaged(bool managed)
{
    m_audioSessionIsApplicationManaged = managed;
    // Disabling a managed session makes the manager's own mode calls leave it alone; turning
    // management off enables it again.
    if (managed)
        m_audioSession.disable();
    else
        m_audioSession.enable();
}

void DVAAudioVideoManager::playerWillLoad(const Player&)
{
    MAIN_THREAD_ONLY();
    // Counts calls only, since the player argument takes no part; the count stays right only while
    // each load pairs with one unload.
    ++m_numLoadedPlayer;
}

void DVAAudioVideoManager::playerDidUnload(const Player&)
{
    MAIN_THREAD_ONLY();
    --m_numLoadedPlayer;
}

void DVAAudioVideoManager::playerWillStartPlayingVideoUserInitiated(const Player& player, bool userInitiated)
{
    MAIN_THREAD_ONLY();
    // Null players and repeated starts of a held video are ignored, so the first-video edge below
    // fires once.
    if (!player || m_playingVideos.contains(player))
        return;
    // The sound is recorded before the video joins the set, so an audible autoplay tells the
    // delegate of audio before video and keeps the solo mode instead of the mixable one below.
    if (player->volume() != 0 && !player->isMuted())
        playerWillStartPlayingSoundUserInitiated(player, userInitiated);
    m_playingVideos.insert(player);
    if (m_playingVideos.size() != 1)
        return;
    tellDelegate(&DVAAudioVideoManagerDelegate::audioVideoManagerWillPlayVideo);
    if (m_soundVideos.empty())
        m_audioSession.setMixableUserInitiated(true, false);
}

void DVAAudioVideoManager::playerDidPauseVideo(const Player& player)
{
    MAIN_THREAD_ONLY();
    if (!m_playingVideos.contains(player))
        return;
    // The sound stops while the video is still in the playing set, so the hand-back below can
    // still count it.
    playerDidStopPlayingSound(player);
    m_playingVideos.erase(player);
    if (!m_playingVideos.empty())
        return;
    // With the last video gone, the session goes back to the state it had saved.
    m_audioSession.restoreState();
    tellDelegate(&DVAAudioVideoManagerDelegate::audioVideoManagerDidPauseAllVideo);
}

void DVAAudioVideoManager::playerWillStartPlayingSoundUserInitiated(const Player& player, bool userInitiated)
{
    MAIN_THREAD_ONLY();
    if (!player)
        return;
    // Both are read before the inserts, because the decision depends on what sounded before this
    // player.
    bool someoneWasSounding = !m_soundVideos.empty();
    bool userSoundExisted = !m_userInitiatedSoundVideos.empty();
    if (userInitiated)
        m_userInitiatedSoundVideos.insert(player);
    m_soundVideos.insert(player);
    // Nothing displaces a user-started sound, and an automatic sound displaces no sound; a second
    // automatic player joining a sounding one returns here unchanged.
    if (userSoundExisted || (!userInitiated && someoneWasSounding))
        return;
    // A user sound taking over from an automatic one only changes the mode; the delegate hears
    // just the first sound.
    if (!someoneWasSounding)
        tellDelegate(&DVAAudioVideoManagerDelegate::audioVideoManagerWillPlayAudio);
    // A publisher who manages the audio session can keep its category from the SDK altogether.
    if (m_audioSessionIsApplicationManaged && DVASettingsBool("dvas:pub_unm_aud_cat_ctrl_enabled", false))
        return;
    m_audioSession.enable();
    // User-started sound gets playback; automatic sound gets the solo, non-mixable mode.
    m_audioSession.setMixableUserInitiated(false, userInitiated);
}

void DVAAudioVideoManager::playerDidStopPlayingSound(const Player& player)
{
    MAIN_THREAD_ONLY();
    if (!m_soundVideos.contains(player))
        return;
    m_soundVideos.erase(player);
    m_userInitiatedSoundVideos.erase(player);
    if (!m_soundVideos.empty())
        return;
    // The session is settled before the delegate hears of it.
    updateAudioSessionAfterAllVideoStopPlayingSound();
    tellDelegate(&DVAAudioVideoManagerDelegate::audioVideoManagerDidStopPlayingAudio);
}

void DVAAudioVideoManager::updateAudioSessionAfterAllVideoStopPlayingSound()
{
    // A managed session is put back and released, whatever still plays.
    if (m_audioSessionIsApplicationManaged) {
        m_audioSession.restoreState();
        m_audioSession.disable();
        return;
    }
    if (!m_playingVideos.empty())
        m_audioSession.setMixableUserInitiated(true, false);
    // The hand-back runs only with exactly one video playing; with none or several it ends here.
    if (m_playingVideos.size() != 1)
        return;
    // Another app's sound resumes only while ours is paused; the silent video then goes on.
    auto player = *m_playingVideos.begin();
    // Rate is read before pause() drops it to 0, so a video that was playing resumes and a paused
    // one stays paused.
    float rate = player->rate();
    player->pause();
    m_audioSession.resumeBackgroundAppAudioIfInterrupted();
    if (rate > 0)
        player->play();
}

void DVAAudioVideoManager::tellDelegate(void (DVAAudioVideoManagerDelegate::*event)(DVAAudioVideoManager&))
{
    // Once the weakly held delegate is gone, events are dropped; the member pointer lets every
    // event share this check.
    if (auto* delegate = m_delegate.get())
        (delegate->*event)(*this);
}

} // namespace ads
