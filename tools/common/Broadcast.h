// Whether a destination reaches one rig: a datagram sent to a broadcast address or a multicast
// group moves every controller that hears it, not the one rig meant, and 0.0.0.0 names none.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Velomar
{
	// An IPv4 network, host byte order.
	struct FIPv4Network
	{
		std::uint32_t Address = 0;
		std::uint32_t Mask = 0;
	};

	// This machine's IPv4 networks, as its interfaces say.
	std::vector<FIPv4Network> LocalNetworks();

	enum class EDestination
	{
		OneHost,
		// 255.255.255.255, or the host part all ones on one of Networks (a /31 or /32 has no
		// broadcast address: both its addresses are hosts).
		Broadcast,
		// 224.0.0.0/4.
		Multicast,
		// 0.0.0.0, which the system takes for this machine.
		Unspecified,
	};

	// Address in host byte order.
	EDestination ClassifyDestination(std::uint32_t Address, std::span<const FIPv4Network> Networks);

	// Why a sender must not send to Address (host byte order), which the user named as Named,
	// with what to pass to send there on purpose; empty when it reaches one host.
	std::string DestinationRefusal(std::string_view Named, std::uint32_t Address);
}
