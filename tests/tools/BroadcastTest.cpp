// Broadcast destinations as the tools tell them: the all-ones address, and a network's
// broadcast address read from this machine's interfaces (loopback is 127.0.0.0/8 everywhere).
#include "Broadcast.h"

#include <gtest/gtest.h>

TEST(Broadcast, TheAllOnesAddressAndALocalNetworksHostPartAllOnes)
{
	const struct
	{
		const char* Address;
		bool bBroadcast;
	} Cases[] = {
		{"255.255.255.255", true},
		{"127.255.255.255", true},
		{"127.0.0.1", false},
		{"127.0.0.255", false},
		{"127.255.255.254", false},
		{"0.0.0.0", false},
		{"not an address", false},
		{"255.255.255.255 ", false},
		{"", false},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(Velomar::IsBroadcastAddress(Case.Address), Case.bBroadcast) << "'" << Case.Address << "'";
	}
}
