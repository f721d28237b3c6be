#include "app/SoundManager.h"

#include "app/Console.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/URL.h"

namespace app {

namespace {

// Names come from the phrase file; one that could name a path would reach outside the bundle.
bool isPlainResourceName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

std::unique_ptr<platform::AudioPlayer> open(const std::string& name, const std::string& type,
                                            std::unique_ptr<platform::AudioPlayer> reusable)
{
    if (!isPlainResourceName(name))
        return nullptr;
    auto path = platform::Bundle::main().pathForResource(name, type);
    if (!path)
        return nullptr;
    if (reusable && reusable->path() == *path) {
        // As a new player would be: at the start, at normal speed and full volume.
        reusable->stop();
        reusable->setCurrentTime(0);
        reusable->setEnableRate(false);
        reusable->setRate(1.0);
        reusable->setVolume(1.0);
        return reusable;
    }
    auto player = platform::AudioPlayer::createWithContentsOfURL(platform::URL::fileURL(*path));
    if (player.isError())
        return nullptr;
    return player.releaseValue();
}

} // namespace

std::unique_ptr<platform::AudioPlayer> SoundManager::play(const std::string& name,
                                                          platform::PlaybackSpeed speed,
                                                          const std::string& type,
                                                          std::unique_ptr<platform::AudioPlayer> reusable)
{
    auto player = open(name, type, std::move(reusable));
    // A missing recording is treated like one that will not open.
    if (!player) {
        printLine("Error !");
        return std::make_unique<platform::AudioPlayer>();
    }
    if (speed == platform::PlaybackSpeed::Normal)
        return player;
    player->setEnableRate(true);
    player->prepareToPlay();
    player->setRate(0.5);
    player->setVolume(0.75);
    player->play();
    return player;
}

} // namespace app
