#pragma once
// A one-line description of the operating system and its version.
#include <string>
#include <string_view>

namespace os {

// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-13-amd64 x86_64": the distribution's name from
// os-release text, then the kernel's name, release and machine. Without a distribution name
// the os-release default "Linux" stands first.
std::string DescribeSystem(std::string_view AOsRelease, std::string_view AKernelName,
                           std::string_view AKernelRelease, std::string_view AMachine);
// DescribeSystem of /etc/os-release (or /usr/lib/os-release) and uname().
std::string GetSystemInformation();

}  // namespace os
