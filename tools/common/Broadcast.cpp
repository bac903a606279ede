#include "Broadcast.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>

namespace Velomar
{
	namespace
	{
		struct FInterfacesDeleter
		{
			void operator()(ifaddrs* List) const { ::freeifaddrs(List); }
		};

		constexpr std::uint32_t AllOnes = 0xFFFFFFFFu;

		bool IsNetworkBroadcast(const std::uint32_t Address, const FIPv4Network& Network)
		{
			// A /31 or /32 has no broadcast address.
			return Network.Mask < 0xFFFFFFFEu && (Address & Network.Mask) == (Network.Address & Network.Mask) && (Address | Network.Mask) == AllOnes;
		}
	}

	std::vector<FIPv4Network> LocalNetworks()
	{
		std::vector<FIPv4Network> Networks;
		ifaddrs* Raw = nullptr;
		if (::getifaddrs(&Raw) != 0)
		{
			return Networks;
		}
		const std::unique_ptr<ifaddrs, FInterfacesDeleter> List(Raw);
		for (const ifaddrs* Interface = List.get(); Interface != nullptr; Interface = Interface->ifa_next)
		{
			if (Interface->ifa_addr != nullptr && Interface->ifa_netmask != nullptr && Interface->ifa_addr->sa_family == AF_INET)
			{
				Networks.push_back({ntohl(reinterpret_cast<const sockaddr_in*>(Interface->ifa_addr)->sin_addr.s_addr),
					ntohl(reinterpret_cast<const sockaddr_in*>(Interface->ifa_netmask)->sin_addr.s_addr)});
			}
		}
		return Networks;
	}

	EDestination ClassifyDestination(const std::uint32_t Address, const std::span<const FIPv4Network> Networks)
	{
		if (Address == 0)
		{
			return EDestination::Unspecified;
		}
		if ((Address >> 28) == 0xEu)
		{
			return EDestination::Multicast;
		}
		const bool bBroadcast = Address == AllOnes
			|| std::any_of(Networks.begin(), Networks.end(), [Address](const FIPv4Network& Network) { return IsNetworkBroadcast(Address, Network); });
		return bBroadcast ? EDestination::Broadcast : EDestination::OneHost;
	}

	std::string DestinationRefusal(const std::string_view Named, const std::uint32_t Address)
	{
		const char* Why = nullptr;
		switch (ClassifyDestination(Address, LocalNetworks()))
		{
		case EDestination::OneHost: return {};
		case EDestination::Broadcast: Why = "a broadcast address: every controller on the network would move"; break;
		case EDestination::Multicast: Why = "a multicast group: every controller that joined it would move"; break;
		case EDestination::Unspecified: Why = "the unspecified address, no rig's: the system would send to this machine"; break;
		}
		return fmt::format("{} is {}. Give the rig's own address, or pass --allow-broadcast if that is meant", Named, Why);
	}
}
