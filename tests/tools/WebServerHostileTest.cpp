// The monitor, as a user starts it, with its browser view under attack from other loopback
// addresses: whatever a row's clients do, a fresh page still loads, a fresh stream serves, its
// memory stays small, every datagram is counted, and a stop in the middle of it all ends it
// with its summary.
#include "HttpClient.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
	using TestSupport::FRawStream;
	constexpr std::chrono::seconds Patience = TestSupport::HttpPatience;

	// velomar-monitor --plain with the browser view, both on any free loopback port, its
	// descriptors bounded if asked; its lines counted as they come, its messages kept.
	class FMonitorProcess
	{
	public:
		explicit FMonitorProcess(std::optional<rlim_t> Descriptors)
		{
			int Out[2];
			int Err[2];
			if (::pipe(Out) != 0 || ::pipe(Err) != 0)
			{
				return;
			}
			Child = ::fork();
			if (Child == 0)
			{
				if (Descriptors)
				{
					const rlimit Limit{*Descriptors, *Descriptors};
					::setrlimit(RLIMIT_NOFILE, &Limit);
				}
				::dup2(Out[1], STDOUT_FILENO);
				::dup2(Err[1], STDERR_FILENO);
				::close(Out[0]);
				::close(Err[0]);
				::execl(VELOMAR_MONITOR_BINARY, VELOMAR_MONITOR_BINARY, "--listen", "127.0.0.1:0", "--http", "127.0.0.1:0", "--plain",
					static_cast<char*>(nullptr));
				::_exit(127);
			}
			::close(Out[1]);
			::close(Err[1]);
			Readers.emplace_back([this, Descriptor = Out[0]] { Read(Descriptor, false); });
			Readers.emplace_back([this, Descriptor = Err[0]] { Read(Descriptor, true); });
			const std::regex Udp("listening on 127\\.0\\.0\\.1:([0-9]+)");
			const std::regex Http("browser view on http://127\\.0\\.0\\.1:([0-9]+)/");
			WaitFor([&] {
				const std::lock_guard Lock(Mutex);
				std::smatch Found;
				if (std::regex_search(Messages, Found, Udp))
				{
					UdpPort = static_cast<std::uint16_t>(std::stoi(Found[1]));
				}
				if (std::regex_search(Messages, Found, Http))
				{
					HttpPort = static_cast<std::uint16_t>(std::stoi(Found[1]));
				}
				return UdpPort != 0 && HttpPort != 0;
			});
		}
		~FMonitorProcess()
		{
			if (Child > 0 && !Exit)
			{
				::kill(Child, SIGKILL);
				::waitpid(Child, nullptr, 0);
			}
			JoinReaders();
		}
		FMonitorProcess(const FMonitorProcess&) = delete;
		FMonitorProcess& operator=(const FMonitorProcess&) = delete;

		// Its peak resident memory so far, in KiB.
		long PeakKiB() const
		{
			std::ifstream Status("/proc/" + std::to_string(Child) + "/status");
			for (std::string Line; std::getline(Status, Line);)
			{
				if (Line.rfind("VmHWM:", 0) == 0)
				{
					return std::stol(Line.substr(6));
				}
			}
			return -1;
		}

		// Sends Count motion datagrams in bursts its socket holds, each once the monitor has
		// written a line for every one before: the kernel drops none, however busy the machine.
		bool SendDatagrams(int Count)
		{
			const int Socket = ::socket(AF_INET, SOCK_DGRAM, 0);
			const sockaddr_in To = TestSupport::LoopbackAddress(UdpPort);
			const std::string Motion = "x00128y-0256z01024u-0460v00307w00000";
			bool bCounted = true;
			for (int Sent = 0; Sent < Count && bCounted;)
			{
				for (int Burst = 0; Burst < 100 && Sent < Count; ++Burst, ++Sent)
				{
					::sendto(Socket, Motion.data(), Motion.size(), 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To));
				}
				bCounted = WaitFor([&] { return Lines.load() >= Sent; });
			}
			::close(Socket);
			return bCounted;
		}

		// Stops it as Ctrl-C does; its exit code, or nothing when it did not end within the patience.
		std::optional<int> Stop()
		{
			::kill(Child, SIGINT);
			int Status = 0;
			const bool bEnded = WaitFor([&] { return ::waitpid(Child, &Status, WNOHANG) == Child; });
			if (bEnded)
			{
				Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
				// Everything it wrote is read once its pipes end.
				JoinReaders();
			}
			return Exit;
		}

		std::string Err()
		{
			const std::lock_guard Lock(Mutex);
			return Messages;
		}

		std::uint16_t UdpPort = 0;
		std::uint16_t HttpPort = 0;

		static bool WaitFor(const std::function<bool()>& Ready)
		{
			for (const auto GiveUp = std::chrono::steady_clock::now() + Patience; std::chrono::steady_clock::now() < GiveUp;)
			{
				if (Ready())
				{
					return true;
				}
				std::this_thread::sleep_for(std::chrono::milliseconds(5));
			}
			return Ready();
		}

	private:
		void JoinReaders()
		{
			for (std::thread& Reader : Readers)
			{
				if (Reader.joinable())
				{
					Reader.join();
				}
			}
		}

		void Read(int Descriptor, bool bKeep)
		{
			char Buffer[4096];
			for (ssize_t Count; (Count = ::read(Descriptor, Buffer, sizeof(Buffer))) > 0;)
			{
				Lines += static_cast<int>(std::count(Buffer, Buffer + Count, '\n'));
				if (bKeep)
				{
					const std::lock_guard Lock(Mutex);
					Messages.append(Buffer, static_cast<std::size_t>(Count));
				}
			}
			::close(Descriptor);
		}

		pid_t Child = -1;
		std::optional<int> Exit;
		std::atomic<int> Lines{0}; // on standard output: one per datagram
		std::mutex Mutex;
		std::string Messages;
		std::vector<std::thread> Readers;
	};

	// Clients that attack from their own loopback addresses, each on its own thread, again and
	// again, until the row ends.
	class FAttack
	{
	public:
		using FClient = std::function<void(const std::atomic<bool>& Stop)>;

		FAttack(int Clients, const FClient& Client)
		{
			for (int Index = 0; Index < Clients; ++Index)
			{
				Threads.emplace_back([this, Client] { Client(bStop); });
			}
		}
		~FAttack()
		{
			bStop = true;
			for (std::thread& Thread : Threads)
			{
				Thread.join();
			}
		}
		FAttack(const FAttack&) = delete;
		FAttack& operator=(const FAttack&) = delete;

	private:
		std::atomic<bool> bStop{false};
		std::vector<std::thread> Threads;
	};

	// A blocking socket whose sends and receives give up soon, so that an attacker sees its row end.
	int AttackSocket(const char* From, std::uint16_t Port, int ReceiveBuffer = 0)
	{
		const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
		const timeval Soon{0, 100'000};
		::setsockopt(Socket, SOL_SOCKET, SO_SNDTIMEO, &Soon, sizeof(Soon));
		::setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &Soon, sizeof(Soon));
		if (ReceiveBuffer > 0)
		{
			::setsockopt(Socket, SOL_SOCKET, SO_RCVBUF, &ReceiveBuffer, sizeof(ReceiveBuffer));
		}
		sockaddr_in Local = TestSupport::LoopbackAddress();
		::inet_pton(AF_INET, From, &Local.sin_addr);
		const sockaddr_in To = TestSupport::LoopbackAddress(Port);
		if (::bind(Socket, reinterpret_cast<const sockaddr*>(&Local), sizeof(Local)) != 0
			|| ::connect(Socket, reinterpret_cast<const sockaddr*>(&To), sizeof(To)) != 0)
		{
			::close(Socket);
			return -1;
		}
		return Socket;
	}

	// Sends Start, then Filler over and over at full speed, on one connection after another.
	FAttack::FClient Flood(std::uint16_t Port, const char* From, const std::string& Start, const std::string& Filler)
	{
		return [=](const std::atomic<bool>& Stop) {
			while (!Stop)
			{
				const int Socket = AttackSocket(From, Port);
				bool bOpen = Socket >= 0 && ::send(Socket, Start.data(), Start.size(), MSG_NOSIGNAL) >= 0;
				while (bOpen && !Stop)
				{
					bOpen = ::send(Socket, Filler.data(), Filler.size(), MSG_NOSIGNAL) >= 0 || errno == EAGAIN || errno == EWOULDBLOCK;
				}
				::close(Socket);
			}
		};
	}

	// A request's header a byte every 100 ms, on one connection after another; From's port
	// FromPort if given, else any.
	FAttack::FClient Trickle(std::uint16_t Port, const char* From, std::uint16_t FromPort = 0, std::atomic<int>* Dropped = nullptr)
	{
		return [=](const std::atomic<bool>& Stop) {
			while (!Stop)
			{
				const FRawStream Client(Port, 0, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ", From, FromPort);
				bool bOpen = Client.Connected();
				char Ignored[64];
				while (bOpen && !Stop)
				{
					std::this_thread::sleep_for(std::chrono::milliseconds(100));
					bOpen = Client.Send("a") && ::recv(Client.Descriptor(), Ignored, sizeof(Ignored), MSG_DONTWAIT) != 0;
				}
				if (!bOpen && Dropped != nullptr)
				{
					++*Dropped;
				}
			}
		};
	}

	// Connections that send nothing, held until the monitor closes them, then opened again.
	FAttack::FClient Silent(std::uint16_t Port, const char* From, int Connections)
	{
		return [=](const std::atomic<bool>& Stop) {
			std::vector<int> Open;
			while (!Stop)
			{
				std::erase_if(Open, [](int Socket) {
					char Byte = 0;
					const bool bClosed = ::recv(Socket, &Byte, 1, MSG_DONTWAIT) == 0;
					if (bClosed)
					{
						::close(Socket);
					}
					return bClosed;
				});
				while (static_cast<int>(Open.size()) < Connections && !Stop)
				{
					const int Socket = AttackSocket(From, Port);
					if (Socket < 0)
					{
						break;
					}
					Open.push_back(Socket);
				}
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			}
			for (const int Socket : Open)
			{
				::close(Socket);
			}
		};
	}

	// Streams that never read a byte, opened once.
	FAttack::FClient Stalled(std::uint16_t Port, const char* From)
	{
		return [=](const std::atomic<bool>& Stop) {
			FRawStream Stream(Port, 1024, TestSupport::StreamRequest, From);
			while (!Stop)
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			}
		};
	}

	// A fresh stream from 127.0.0.1 that gets a frame, asking again while the places are taken,
	// as a browser does.
	bool StreamServes(std::uint16_t Port)
	{
		return FMonitorProcess::WaitFor([&] {
			FRawStream Stream(Port);
			return Stream.ReadUntil("event: rig") && Stream.ReadUntil("event: frame");
		});
	}

	constexpr bool bSanitized =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
		true;
#else
		false;
#endif

	struct FRow
	{
		const char* Name;
		std::optional<rlim_t> Descriptors;
		std::function<std::vector<std::unique_ptr<FAttack>>(std::uint16_t Port)> Attacks;
	};
}

TEST(WebServerHostile, AFreshPageLoadsTheStreamServesAndEveryDatagramCountsWhateverOtherClientsDo)
{
	constexpr int Datagrams = 1000;
	constexpr long MostKiB = 64L * 1024;
	const auto One = [](int Clients, const FAttack::FClient& Client) {
		std::vector<std::unique_ptr<FAttack>> Attacks;
		Attacks.push_back(std::make_unique<FAttack>(Clients, Client));
		return Attacks;
	};
	const std::string FloodStart = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
	const std::string FloodLine = "X-Flood: " + std::string(std::size_t{8} * 1024, 'f') + "\r\n";
	const FRow Rows[] = {
		{"headers flooded at full speed on 20 connections", std::nullopt,
			[&](std::uint16_t Port) { return One(20, Flood(Port, "127.0.0.2", FloodStart, FloodLine)); }},
		{"a request line with no end", std::nullopt,
			[&](std::uint16_t Port) { return One(4, Flood(Port, "127.0.0.3", "GET /", std::string(std::size_t{8} * 1024, 'u'))); }},
		{"80 clients trickling their requests, more than one address may hold", std::nullopt,
			[&](std::uint16_t Port) { return One(80, Trickle(Port, "127.0.0.4")); }},
		{"descriptors exhausted: 600 silent connections against 256 descriptors", rlim_t{256},
			[&](std::uint16_t Port) { return One(6, Silent(Port, "127.0.0.5", 100)); }},
		{"stalled readers beyond the stream cap", std::nullopt, [&](std::uint16_t Port) { return One(24, Stalled(Port, "127.0.0.6")); }},
		{"all of it at once", rlim_t{256},
			[&](std::uint16_t Port) {
				std::vector<std::unique_ptr<FAttack>> Attacks;
				Attacks.push_back(std::make_unique<FAttack>(20, Flood(Port, "127.0.0.2", FloodStart, FloodLine)));
				Attacks.push_back(std::make_unique<FAttack>(4, Flood(Port, "127.0.0.3", "GET /", std::string(std::size_t{8} * 1024, 'u'))));
				Attacks.push_back(std::make_unique<FAttack>(80, Trickle(Port, "127.0.0.4")));
				Attacks.push_back(std::make_unique<FAttack>(6, Silent(Port, "127.0.0.5", 100)));
				Attacks.push_back(std::make_unique<FAttack>(24, Stalled(Port, "127.0.0.6")));
				return Attacks;
			}},
	};
	for (const FRow& Row : Rows)
	{
		FMonitorProcess Monitor(Row.Descriptors);
		ASSERT_NE(Monitor.HttpPort, 0) << Row.Name << ": the monitor did not start: " << Monitor.Err();
		const auto Attacks = Row.Attacks(Monitor.HttpPort);
		// The attack is under way before the first datagram, and goes on through the stop.
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		EXPECT_TRUE(Monitor.SendDatagrams(Datagrams)) << Row.Name << ": the monitor stopped counting";
		const auto Page = TestSupport::HttpGet(Monitor.HttpPort, "/");
		ASSERT_TRUE(Page) << Row.Name << ": a fresh page did not load";
		EXPECT_EQ(Page->Status, 200) << Row.Name;
		EXPECT_NE(Page->Body.find("<script"), std::string::npos) << Row.Name;
		EXPECT_TRUE(StreamServes(Monitor.HttpPort)) << Row.Name << ": a fresh stream got no frame";
		if (!bSanitized) // the sanitizers' own memory is no part of the monitor's
		{
			EXPECT_LT(Monitor.PeakKiB(), MostKiB) << Row.Name;
		}
		EXPECT_EQ(Monitor.Stop(), 0) << Row.Name << ": " << Monitor.Err();
		EXPECT_NE(Monitor.Err().find("velomar-monitor: " + std::to_string(Datagrams) + " datagrams (" + std::to_string(Datagrams) + " motion"),
			std::string::npos)
			<< Row.Name << ": " << Monitor.Err();
	}
}

// Connections are told apart by address and port: a trickle from 127.0.0.2 on the very port
// a stream uses from 127.0.0.1 is dropped once its header is overdue, and the stream goes on.
TEST(WebServerHostile, ATrickleFromAnotherAddressOnAStreamsPortIsDropped)
{
	FMonitorProcess Monitor(std::nullopt);
	ASSERT_NE(Monitor.HttpPort, 0) << Monitor.Err();
	FRawStream Stream(Monitor.HttpPort);
	ASSERT_TRUE(Stream.ReadUntil("event: frame")) << Stream.Text();
	std::atomic<int> Dropped{0};
	{
		const FAttack Attack(1, Trickle(Monitor.HttpPort, "127.0.0.2", Stream.LocalPort(), &Dropped));
		EXPECT_TRUE(FMonitorProcess::WaitFor([&] { return Dropped > 0; })) << "the trickle on the stream's port was kept";
	}
	EXPECT_TRUE(Stream.ReadNew("event: frame")) << "the stream was dropped with it";
	EXPECT_EQ(Monitor.Stop(), 0) << Monitor.Err();
}
