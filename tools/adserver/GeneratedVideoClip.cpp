/*
 * Reads the clip file whose path the build sets and serves it as a video/mp4 fixture; a failed
 * read returns its error and adds nothing.
 */
#include "tools/adserver/GeneratedVideoClip.h"

#include "platform/foundation/FileManager.h"
#include "tools/adserver/AdServer.h"

namespace adserver {

platform::ErrorOr<void> addGeneratedVideoClip(AdServer& server)
{
    auto clip = TRY(platform::readFile(TPC_ADSERVER_GENERATED_CLIP));
    server.addFixture(kGeneratedVideoClipPath, {.contentType = "video/mp4", .body = std::move(clip)});
    return {};
}

} // namespace adserver
