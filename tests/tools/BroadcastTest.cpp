// Destinations as the tools tell them: the all-ones address, a network's broadcast address
// (none on a /31 or /32, whose addresses are all hosts), multicast groups and 0.0.0.0; and
// this machine's own networks read from its interfaces (loopback is 127.0.0.0/8 everywhere).
#include "Broadcast.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace
{
	std::uint32_t Address(const char* Text)
	{
		in_addr Parsed{};
		EXPECT_EQ(::inet_pton(AF_INET, Text, &Parsed), 1) << Text;
		return ntohl(Parsed.s_addr);
	}
}

TEST(Broadcast, EachDestinationByKindOnTheseNetworks)
{
	using Velomar::EDestination;
	const Velomar::FIPv4Network Networks[] = {
		{Address("192.168.1.10"), Address("255.255.255.0")},
		{Address("10.0.0.0"), Address("255.255.255.254")}, // a point-to-point /31
		{Address("10.9.9.9"), Address("255.255.255.255")}, // a /32
	};
	const struct
	{
		const char* Address;
		EDestination Kind;
	} Cases[] = {
		{"255.255.255.255", EDestination::Broadcast},
		{"192.168.1.255", EDestination::Broadcast},
		{"192.168.1.101", EDestination::OneHost},
		{"192.168.2.255", EDestination::OneHost},
		{"10.0.0.1", EDestination::OneHost},
		{"10.0.0.0", EDestination::OneHost},
		{"10.9.9.9", EDestination::OneHost},
		{"224.0.0.1", EDestination::Multicast},
		{"239.1.1.1", EDestination::Multicast},
		{"239.255.255.255", EDestination::Multicast},
		{"223.255.255.255", EDestination::OneHost},
		{"0.0.0.0", EDestination::Unspecified},
		{"127.0.0.1", EDestination::OneHost},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(Velomar::ClassifyDestination(Address(Case.Address), Networks), Case.Kind) << Case.Address;
	}
}

TEST(Broadcast, TheRefusalNamesTheAddressAndWhatToPass)
{
	// No networks are passed in this test, so the cases keep to addresses whose answer does not
	// vary with the machine's other interfaces.
	const struct
	{
		const char* Address;
		const char* Said; // empty: not refused
	} Cases[] = {
		{"127.255.255.255", "RemoteIP X is a broadcast address: every controller on the network would move. Give the rig's own address, or pass "
							"--allow-broadcast if that is meant"},
		{"255.255.255.255", "is a broadcast address"},
		{"239.1.1.1", "is a multicast group"},
		{"0.0.0.0", "is the unspecified address"},
		{"127.0.0.1", ""},
		{"127.255.255.254", ""},
	};
	for (const auto& Case : Cases)
	{
		const std::string Refusal = Velomar::DestinationRefusal("RemoteIP X", Address(Case.Address));
		EXPECT_EQ(Refusal.empty(), *Case.Said == '\0') << Case.Address << ": " << Refusal;
		// An empty Said is found in any string, so for allowed addresses only the check above can
		// fail.
		EXPECT_NE(Refusal.find(Case.Said), std::string::npos) << Case.Address << ": " << Refusal;
	}
}
