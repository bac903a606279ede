// The browser view's parts on their own: the names it answers to, and the hub that hands each
// frame from the receiver's thread to the server's.
#include "FrameHub.h"
#include "HostFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Velomar;

TEST(HostFilter, AnAddressLocalhostOrAnAllowedNameIsAnsweredAndNothingThatOnlyLooksLikeOne)
{
	const FHostFilter Filter({"rig.local"});
	const struct
	{
		const char* Host;
		bool bAllowed;
	} Cases[] = {
		{"127.0.0.1", true},
		{"127.0.0.1:8080", true},
		{"192.168.1.20:8080", true},
		{"[::1]", true},
		{"[::1]:8080", true},
		{"localhost", true},
		{"localhost:8080", true},
		{"rig.local", true},
		{"rig.local:80", true},
		{"", false},
		{"evil.example", false},
		{"localhost.attacker.example", false},
		{"localhost.attacker.example:8080", false},
		{"localhostx", false},
		{"127.0.0.1.attacker.example", false},
		{"127.0.0.1x", false},
		{"[::1].attacker.example", false},
		{"[::1", false},
		{"[evil.example]", false},
		{"rig.local.attacker.example", false},
		{"evil.rig.local", false},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(Filter.Allows(std::string_view(Case.Host)), Case.bAllowed) << Case.Host;
	}
	EXPECT_TRUE(Filter.Allows(std::nullopt)) << "a client too old to send a Host";
	EXPECT_FALSE(FHostFilter().Allows(std::string_view("rig.local"))) << "a name is answered only when allowed";
}

// Frames published on one thread while streams take them on others: each stream sees them in
// order, each whole and with its own number. The ThreadSanitizer build sees a lock left out.
TEST(FrameHub, StreamsTakeTheNewestFrameWholeWhileTheReceiverPublishes)
{
	FFrameHub Hub;
	constexpr std::uint64_t Frames = 20000;
	std::vector<std::thread> Streams;
	std::vector<std::string> Faults(4);
	Streams.reserve(Faults.size());
	for (std::string& Fault : Faults)
	{
		Streams.emplace_back([&Hub, &Fault] {
			std::uint64_t Seen = 0;
			while (Seen < Frames && Fault.empty())
			{
				const std::uint64_t Before = Seen;
				if (const FFrameHub::FFrame Frame = Hub.Newer(Seen))
				{
					if (Seen <= Before || *Frame != std::to_string(Seen) + std::string(64, 'p'))
					{
						Fault = "frame " + std::to_string(Seen) + " after " + std::to_string(Before) + " reads " + Frame->substr(0, 20);
					}
				}
			}
		});
	}
	for (std::uint64_t Number = 1; Number <= Frames; ++Number)
	{
		Hub.Publish(std::to_string(Number) + std::string(64, 'p'));
	}
	for (std::thread& Stream : Streams)
	{
		Stream.join();
	}
	for (const std::string& Fault : Faults)
	{
		EXPECT_TRUE(Fault.empty()) << Fault;
	}
	std::uint64_t Seen = Frames;
	EXPECT_EQ(Hub.Newer(Seen), nullptr) << "nothing newer than the last";
}
