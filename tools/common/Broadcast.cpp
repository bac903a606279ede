#include "Broadcast.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>
#include <string>

namespace Velomar
{
	namespace
	{
		struct FInterfacesDeleter
		{
			void operator()(ifaddrs* List) const { ::freeifaddrs(List); }
		};

		// The host part all ones on one of this machine's networks, as its interfaces say.
		bool IsLocalNetworkBroadcast(const in_addr Address)
		{
			ifaddrs* Raw = nullptr;
			if (::getifaddrs(&Raw) != 0)
			{
				return false;
			}
			const std::unique_ptr<ifaddrs, FInterfacesDeleter> List(Raw);
			for (const ifaddrs* Interface = List.get(); Interface != nullptr; Interface = Interface->ifa_next)
			{
				if (Interface->ifa_addr == nullptr || Interface->ifa_netmask == nullptr || Interface->ifa_addr->sa_family != AF_INET)
				{
					continue;
				}
				const in_addr_t Own = reinterpret_cast<const sockaddr_in*>(Interface->ifa_addr)->sin_addr.s_addr;
				const in_addr_t Mask = reinterpret_cast<const sockaddr_in*>(Interface->ifa_netmask)->sin_addr.s_addr;
				// A /31 or /32 has no broadcast address.
				if (ntohl(Mask) >= 0xFFFFFFFEu)
				{
					continue;
				}
				if ((Address.s_addr & Mask) == (Own & Mask) && (Address.s_addr | Mask) == 0xFFFFFFFFu)
				{
					return true;
				}
			}
			return false;
		}
	}

	bool IsBroadcastAddress(const std::string_view Address)
	{
		in_addr Parsed{};
		if (::inet_pton(AF_INET, std::string(Address).c_str(), &Parsed) != 1)
		{
			return false;
		}
		return Parsed.s_addr == INADDR_BROADCAST || IsLocalNetworkBroadcast(Parsed);
	}

	const char* BroadcastRefusal()
	{
		return "is a broadcast address: every controller on the network would move. Give the rig's own address, or pass --allow-broadcast "
			   "if that is meant";
	}
}
