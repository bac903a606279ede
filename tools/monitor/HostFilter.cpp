/*
 * Decides by its Host header whether a request is answered: the port is cut off, and the rest must
 * be a written address, localhost or a listed name.
 */
#include "HostFilter.h"

#include <arpa/inet.h>

#include <algorithm>

namespace Velomar
{
	namespace
	{
		bool IsAddressOrLocalhost(std::string_view Name)
		{
			in_addr Address{};
			in6_addr Address6{};
			const bool bBracketed = Name.size() > 2 && Name.front() == '[' && Name.back() == ']';
			// inet_pton needs a terminated string, hence the copy.
			const std::string Inner(bBracketed ? Name.substr(1, Name.size() - 2) : Name);
			return Name == "localhost" || (!bBracketed && ::inet_pton(AF_INET, Inner.c_str(), &Address) == 1)
				|| (bBracketed && ::inet_pton(AF_INET6, Inner.c_str(), &Address6) == 1);
		}
	}

	std::string_view FHostFilter::NameOf(std::string_view Host)
	{
		// Anything after the name but a port keeps it whole, and so no address or name allowed.
		const std::size_t End = !Host.empty() && Host.front() == '[' ? std::min(Host.find(']'), Host.size() - 1) + 1 : Host.find(':');
		// "[::1]:80" gives End 5 and the name "[::1]"; "[::1]x" comes back whole and is no
		// address.
		return End >= Host.size() || Host[End] == ':' ? Host.substr(0, End) : Host;
	}

	bool FHostFilter::Allows(const std::optional<std::string_view>& Host) const
	{
		if (!Host)
		{
			return true;
		}
		const std::string_view Name = NameOf(*Host);
		return IsAddressOrLocalhost(Name) || std::find(Allowed.begin(), Allowed.end(), Name) != Allowed.end();
	}
}
