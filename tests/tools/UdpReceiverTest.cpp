// The receiver's arrival times: each datagram's own, from the kernel, even when a batch is
// read long after its datagrams came.
#include "TestSupport.h"
#include "UdpReceiver.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

TEST(UdpReceiver, EachDatagramOfABatchKeepsItsOwnArrivalTime)
{
	Velomar::FUdpReceiver Receiver(Velomar::FEndpoint{"127.0.0.1", 0});
	const int Socket = ::socket(AF_INET, SOCK_DGRAM, 0);
	const sockaddr_in To = TestSupport::LoopbackAddress(Receiver.LocalEndpoint().Port);
	const std::string Text = "stop";
	// The kernel starts stamping arrivals a moment after the first socket asks it to, once a
	// worker of its own has run, and until then stamps at the read: warm up until a datagram
	// read 30 ms late shows it came earlier, for as long as a starved worker might take.
	const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	bool bStamped = false;
	while (!bStamped && std::chrono::steady_clock::now() < GiveUp)
	{
		::sendto(Socket, Text.data(), Text.size(), 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To));
		std::this_thread::sleep_for(std::chrono::milliseconds(30));
		const auto Read = std::chrono::steady_clock::now();
		const auto WarmUp = Receiver.ReceiveBatch(std::chrono::milliseconds(1000));
		bStamped = WarmUp.size() == 1 && Read - WarmUp[0].At >= std::chrono::milliseconds(25);
	}
	EXPECT_TRUE(bStamped) << "the kernel stamps arrivals";
	::sendto(Socket, Text.data(), Text.size(), 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To));
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	::sendto(Socket, Text.data(), Text.size(), 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To));
	::close(Socket);
	std::this_thread::sleep_for(std::chrono::milliseconds(150));

	const auto Read = std::chrono::steady_clock::now();
	const auto Batch = Receiver.ReceiveBatch(std::chrono::milliseconds(1000));
	ASSERT_EQ(Batch.size(), 2u) << "both queued, read in one call";
	// Sleeps only ever last longer than asked: these bounds hold however loaded the machine is.
	EXPECT_GE(Batch[1].At - Batch[0].At, std::chrono::milliseconds(45)) << "50 ms apart when they came";
	EXPECT_GE(Read - Batch[1].At, std::chrono::milliseconds(140)) << "the second came 150 ms before the read";
}
