#pragma once
// The machine's own network addresses.
#include <string>
#include <vector>

namespace os {

// IPv4 addresses of the interfaces that are up, in the kernel's interface order, dotted decimal.
std::vector<std::string> GetLocalIPv4Addresses();
// The first of them that is not a loopback address (127.0.0.0/8); empty when there is none.
std::string GetFirstIPv4Address();

}  // namespace os
