// SPDX-License-Identifier: MIT
#include "platform/wayland/CompositorPids.h"

#include <algorithm>
#include <unistd.h>

namespace vellmark::wayland {

CompositorPids::CompositorPids(const ClientCheck& isClient, const std::vector<std::int32_t>& named)
    : isClient_(&isClient) {
    for (const std::int32_t pid : named)
        if (pid > 0 && std::find(named_.begin(), named_.end(), pid) == named_.end())
            named_.push_back(pid);
}

bool CompositorPids::IsClient(std::int32_t pid) {
    const auto known = std::find_if(clients_.begin(), clients_.end(),
                                    [pid](const auto& client) { return client.first == pid; });
    if (known != clients_.end())
        return known->second;
    const bool client = isClient_ != nullptr && *isClient_ && (*isClient_)(pid, named_);
    clients_.emplace_back(pid, client);
    return client;
}

std::int32_t CompositorPids::Trusted(std::int32_t pid, std::string& trustedPeer,
                                     const std::string& peer) {
    if (pid <= 0 || !IsClient(pid))
        return 0;
    const auto self = static_cast<std::int32_t>(::getpid());
    if (!selfIsClient_)
        selfIsClient_ = IsClient(self);
    if (!*selfIsClient_)
        return pid;
    if (trustedPeer != peer && std::find(named_.begin(), named_.end(), self) != named_.end())
        trustedPeer = peer;
    return trustedPeer == peer ? pid : 0;
}

std::uint32_t ThreadIdAnswer(std::int32_t pid, std::int32_t* processID) {
    if (processID)
        *processID = pid;
    return pid > 0 ? static_cast<std::uint32_t>(pid) : 1;
}

} // namespace vellmark::wayland
