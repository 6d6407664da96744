// The environment the DOS program gets: the host's, without what DOS cannot
// use, with COMSPEC and PATH from the settings.
#pragma once
#include <string>
#include <vector>

#include "host/settings.h"

namespace host {

// The host's NAME=value strings with PATH and COMSPEC (any case) left out
// (a host PATH names Linux folders DOS cannot search), then COMSPEC and PATH
// as the settings give them (PATH only when not empty).
std::vector<std::string> DosEnvironment(const std::vector<std::string>& hostEnvironment,
                                        const HostSettings& settings);

}  // namespace host
