// Whether a destination is a broadcast address: a datagram sent there moves every controller
// on the segment, not the one rig meant.
#pragma once

#include <string_view>

namespace Velomar
{
	// 255.255.255.255, or the broadcast address of one of this machine's IPv4 networks (host
	// part all ones). A text that is not a dotted IPv4 address is not a broadcast address.
	bool IsBroadcastAddress(std::string_view Address);

	// The message for refusing Address, with what to pass to send there on purpose.
	const char* BroadcastRefusal();
}
