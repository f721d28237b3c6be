/*
 * Keeps the ad server's base URL behind a mutex and builds each built-in template by appending a
 * fixed path and query to it. The @gw_…@ macros are left unexpanded here. The setter may run on
 * any thread; every template reads the URL through eventServer.
 */
#include "ads/mediation/DVAMEventTemplates.h"

#include "platform/foundation/Mutex.h"

namespace ads {

namespace {

platform::Mutex s_mutex;
std::optional<std::string> s_eventServer GUARDED_BY(s_mutex);

std::optional<std::string> templateWithPathQuery(const char* pathAndQuery)
{
    auto server = DVAMEventTemplates::eventServer();
    if (!server)
        return std::nullopt;
    return *server + pathAndQuery;
}

} // namespace

void DVAMEventTemplates::setEventServer(std::optional<std::string> baseURL)
{
    platform::MutexLocker lock(s_mutex);
    s_eventServer = std::move(baseURL);
}

std::optional<std::string> DVAMEventTemplates::eventServer()
{
    platform::MutexLocker lock(s_mutex);
    // The optional string is returned by value, so a later setEventServer cannot change what a
    // caller already holds.
    return s_eventServer;
}

std::optional<std::string> DVAMEventTemplates::clickTemplate()
{
    return templateWithPathQuery("/clk?ad_loc=@gw_adlocid@&qdata=@gw_qdata@&ad_network_id=@gw_adnetid@"
                                 "&js=@gw_sdkver@&session_id=@gw_sessid@&seq_num=@gw_seqnum@"
                                 "&nr=@gw_adnetrefresh@");
}

std::optional<std::string> DVAMEventTemplates::impressionTemplate()
{
    return templateWithPathQuery("/imp?ad_loc=@gw_adlocid@&qdata=@gw_qdata@&ad_network_id=@gw_adnetid@"
                                 "&js=@gw_sdkver@&session_id=@gw_sessid@&seq_num=@gw_seqnum@"
                                 "&nr=@gw_adnetrefresh@&adt=@gw_adt@&aec=@gw_aec@");
}

std::optional<std::string> DVAMEventTemplates::noFillTemplate()
{
    // Unlike the click and impression templates, the no-fill query carries no ad_network_id or nr
    // macro.
    return templateWithPathQuery("/nofill?ad_loc=@gw_adlocid@&qdata=@gw_qdata@&js=@gw_sdkver@"
                                 "&session_id=@gw_sessid@&seq_num=@gw_seqnum@&aec=@gw_aec@&adt=@gw_adt@");
}

} // namespace ads
