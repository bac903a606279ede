// How fast velomar-monitor takes datagrams off a flooded socket, against a bare recvfrom
// loop on the same flood: datagrams per CPU second of the receiving process alone, so
// that the senders' own cost counts for neither. Rounds interleave the receivers: the
// monitor's plain and JSON lines, and the plain lines with a browser watching the view.
//
//   velomar-monitor-throughput MONITOR [SECONDS [ROUNDS]]
#include "Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
	using FClock = std::chrono::steady_clock;

	// Six fields of six characters, 36 bytes in all; the array also holds a terminating NUL, which
	// Send leaves out by giving the length itself.
	constexpr char Motion[] = "x00128y-0256z01024u-0460v00307w00000";

	// A port that was free a moment ago.
	std::uint16_t FreePort()
	{
		const int Socket = ::socket(AF_INET, SOCK_DGRAM, 0);
		// Port 0 has the kernel choose an unused port, which getsockname then reads back.
		sockaddr_in Address = Loopback(0);
		::bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address));
		socklen_t Length = sizeof(Address);
		::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length);
		::close(Socket);
		return ntohs(Address.sin_port);
	}

	// Senders on their own threads, 64 datagrams per system call, until stopped.
	class FFlood
	{
	public:
		FFlood(std::uint16_t Port, int Threads)
		{
			for (int Thread = 0; Thread < Threads; ++Thread)
			{
				Senders.emplace_back([this, Port] { Send(Port); });
			}
		}
		~FFlood()
		{
			// The flag has to be set before the joins, since each sender loops until it sees it.
			bStop = true;
			for (std::thread& Sender : Senders)
			{
				Sender.join();
			}
		}
		FFlood(const FFlood&) = delete;
		FFlood& operator=(const FFlood&) = delete;

	private:
		// The 64 headers are built once and share one payload and one address, so the loop does
		// little besides the system call.
		void Send(std::uint16_t Port) const
		{
			const int Socket = ::socket(AF_INET, SOCK_DGRAM, 0);
			sockaddr_in To = Loopback(Port);
			std::array<iovec, 64> Vectors{};
			std::array<mmsghdr, 64> Messages{};
			for (std::size_t Index = 0; Index < Messages.size(); ++Index)
			{
				// iovec takes a non-const pointer, but sending only reads the payload.
				Vectors[Index] = iovec{const_cast<char*>(Motion), 36};
				Messages[Index].msg_hdr.msg_iov = &Vectors[Index];
				Messages[Index].msg_hdr.msg_iovlen = 1;
				Messages[Index].msg_hdr.msg_name = &To;
				Messages[Index].msg_hdr.msg_namelen = sizeof(To);
			}
			while (!bStop.load(std::memory_order_relaxed))
			{
				::sendmmsg(Socket, Messages.data(), Messages.size(), 0);
			}
			::close(Socket);
		}

		std::atomic<bool> bStop{false};
		std::vector<std::thread> Senders;
	};

	struct FReceiverRun
	{
		double Datagrams = 0.0;
		double CpuSeconds = 0.0;
		double Rate() const { return CpuSeconds > 0.0 ? Datagrams / CpuSeconds : 0.0; }
	};

	double CpuSeconds(const rusage& Usage)
	{
		// User and system time together: 1.25 s of user and 0.5 s of system time give 1 + 750000 /
		// 1e6 = 1.75.
		return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec)
			+ static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
	}

	// The floor: a child that does nothing but recvfrom and count.
	FReceiverRun RawLoop(std::uint16_t Port, double Seconds)
	{
		// The pipe carries two messages from the child: one byte once its socket is bound, then
		// the final count.
		int Report[2];
		::pipe(Report);
		// A process of its own lets wait4 report the receiver's CPU time apart from the senders'.
		// The fork comes before the flood's threads start.
		const pid_t Child = ::fork();
		if (Child == 0)
		{
			const int Socket = ::socket(AF_INET, SOCK_DGRAM, 0);
			const sockaddr_in Address = Loopback(Port);
			::bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address));
			const timeval Timeout{0, 50000};
			::setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &Timeout, sizeof(Timeout));
			::write(Report[1], "r", 1);
			char Buffer[65536];
			unsigned long long Count = 0;
			// The run's length is wall time but the rate divides by CPU time, so blocking until
			// the flood begins hardly weighs on the result.
			const FClock::time_point End = FClock::now() + std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(Seconds));
			for (unsigned Iteration = 0;; ++Iteration)
			{
				sockaddr_in From{};
				socklen_t FromLength = sizeof(From);
				if (::recvfrom(Socket, Buffer, sizeof(Buffer), 0, reinterpret_cast<sockaddr*>(&From), &FromLength) > 0)
				{
					++Count;
				}
				// Reading the clock on one pass in 256 keeps its cost out of the floor being
				// measured.
				if (Iteration % 256 == 0 && FClock::now() >= End)
				{
					break;
				}
			}
			::write(Report[1], &Count, sizeof(Count));
			::_exit(0);
		}
		::close(Report[1]);
		// Waits until the child has bound its port, so that the flood does not start against a
		// closed one. With the parent's write end closed, a child that dies early ends this read.
		char Ready = 0;
		::read(Report[0], &Ready, 1);
		unsigned long long Count = 0;
		{
			// The senders run until the count arrives; leaving the scope stops and joins them.
			const FFlood Flood(Port, 4);
			::read(Report[0], &Count, sizeof(Count));
		}
		::close(Report[0]);
		int Status = 0;
		rusage Usage{};
		::wait4(Child, &Status, 0, &Usage);
		return {static_cast<double>(Count), CpuSeconds(Usage)};
	}

	enum class EBrowser
	{
		None,
		Watching,
	};

	// One browser on the monitor's event stream, reading it all until the monitor ends.
	class FBrowser
	{
	public:
		explicit FBrowser(std::uint16_t Port)
			: Socket(::socket(AF_INET, SOCK_STREAM, 0))
		{
			const sockaddr_in To = Loopback(Port);
			const char Request[] = "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
			if (::connect(Socket, reinterpret_cast<const sockaddr*>(&To), sizeof(To)) != 0
				|| ::send(Socket, Request, sizeof(Request) - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(Request) - 1))
			{
				std::fprintf(stderr, "velomar-monitor-throughput: cannot open the browser view's stream on port %u\n", Port);
			}
			// After a failed connect the first recv fails too, so the thread ends at once and the
			// destructor can still join it.
			Reader = std::thread([this] {
				char Buffer[65536];
				while (::recv(Socket, Buffer, sizeof(Buffer), 0) > 0)
				{
				}
			});
		}
		~FBrowser()
		{
			// Returns only when the stream has ended, so the monitor must have exited before a
			// browser is destroyed.
			Reader.join();
			::close(Socket);
		}
		FBrowser(const FBrowser&) = delete;
		FBrowser& operator=(const FBrowser&) = delete;

	private:
		int Socket;
		std::thread Reader;
	};

	// velomar-monitor itself, output to /dev/null; its summary gives the count.
	FReceiverRun Monitor(const std::string& Binary, const char* Mode, EBrowser Browser, std::uint16_t Port, double Seconds)
	{
		int Summary[2];
		::pipe(Summary);
		const std::string Listen = "127.0.0.1:" + std::to_string(Port);
		const std::string Duration = std::to_string(Seconds);
		const pid_t Child = ::fork();
		if (Child == 0)
		{
			std::freopen("/dev/null", "w", stdout);
			::dup2(Summary[1], 2);
			// Without a browser this null ends execl's argument list early, and the address after
			// it is ignored. With one, port 0 leaves the choice to the kernel, and the monitor's
			// own message tells the port.
			const char* const Http = Browser == EBrowser::None ? nullptr : "--http";
			::execl(Binary.c_str(), Binary.c_str(), "--listen", Listen.c_str(), Mode, "--seconds", Duration.c_str(), Http, "127.0.0.1:0",
				static_cast<char*>(nullptr));
			::_exit(127);
		}
		::close(Summary[1]);
		std::string Err;
		char Buffer[4096];
		const std::string Served = "browser view on http://127.0.0.1:";
		// Until it listens and, with the view, has said the view's whole address.
		const auto Ready = [&] {
			const std::size_t View = Err.find(Served);
			return Err.find("listening on") != std::string::npos
				&& (Browser == EBrowser::None || (View != std::string::npos && Err.find('/', View + Served.size()) != std::string::npos));
		};
		while (!Ready())
		{
			const ssize_t Read = ::read(Summary[0], Buffer, sizeof(Buffer));
			// End of file or an error: the monitor will say no more, so waiting on would never
			// end.
			if (Read <= 0)
			{
				break;
			}
			Err.append(Buffer, static_cast<std::size_t>(Read));
		}
		std::optional<FBrowser> Watching;
		if (Browser != EBrowser::None)
		{
			Watching.emplace(static_cast<std::uint16_t>(std::atoi(Err.c_str() + Err.find(Served) + Served.size())));
		}
		{
			const FFlood Flood(Port, 4);
			// Reads until the monitor exits and its standard error closes, which also keeps the
			// flood going for the whole run.
			for (ssize_t Read; (Read = ::read(Summary[0], Buffer, sizeof(Buffer))) > 0;)
			{
				Err.append(Buffer, static_cast<std::size_t>(Read));
			}
		}
		::close(Summary[0]);
		int Status = 0;
		rusage Usage{};
		::wait4(Child, &Status, 0, &Usage);
		// Only after wait4, because the browser's destructor waits for the monitor's end of the
		// connection to close.
		Watching.reset();
		const std::size_t At = Err.find("datagrams (");
		// Steps back from "datagrams (" to the prefix of the same message, 17 characters long, and
		// reads the number behind it: "velomar-monitor: 250000 datagrams (" gives 250000. Without
		// a summary the count is 0.
		const std::size_t Count = At == std::string::npos ? std::string::npos : Err.rfind("velomar-monitor: ", At);
		return {Count == std::string::npos ? 0.0 : std::atof(Err.c_str() + Count + 17), CpuSeconds(Usage)};
	}

	double Median(std::vector<double> Values)
	{
		std::sort(Values.begin(), Values.end());
		// An even count takes the upper of the middle two: 1, 2, 3, 4 gives 3. Values must not be
		// empty.
		return Values[Values.size() / 2];
	}
}

int main(int Argc, char** Argv)
{
	if (Argc < 2)
	{
		std::fprintf(stderr, "usage: %s MONITOR [SECONDS [ROUNDS]]\n", Argv[0]);
		return 2;
	}
	const std::string Binary = Argv[1];
	const double Seconds = Argc > 2 ? std::atof(Argv[2]) : 2.0;
	const int Rounds = Argc > 3 ? std::atoi(Argv[3]) : 3;
	// Rows print in the map's name order; the raw loop gets no entry in Ratios, so its row ends
	// after the median.
	std::map<std::string, std::vector<double>> Rates;
	std::map<std::string, std::vector<double>> Ratios;
	for (int Round = 0; Round < Rounds; ++Round)
	{
		const double Raw = RawLoop(FreePort(), Seconds).Rate();
		Rates["raw recvfrom"].push_back(Raw);
		const struct
		{
			const char* Name;
			const char* Mode;
			EBrowser Browser;
		} Receivers[] = {
			{"monitor --plain", "--plain", EBrowser::None},
			{"monitor --json", "--json", EBrowser::None},
			{"--plain --http", "--plain", EBrowser::Watching},
		};
		for (const auto& Receiver : Receivers)
		{
			const double Rate = Monitor(Binary, Receiver.Mode, Receiver.Browser, FreePort(), Seconds).Rate();
			Rates[Receiver.Name].push_back(Rate);
			// Each rate is divided by the raw rate of its own round, so that slow drift of the
			// machine largely cancels out.
			Ratios[Receiver.Name].push_back(Raw > 0.0 ? Rate / Raw : 0.0);
		}
	}
	std::printf("%-18s %16s %16s %12s %12s\n", "receiver", "best dgram/cpu-s", "median", "best ratio", "median ratio");
	for (const auto& [Name, Values] : Rates)
	{
		const auto Ratio = Ratios.find(Name);
		// The best rate and the best ratio are picked separately and may come from different
		// rounds.
		std::printf("%-18s %16.0f %16.0f", Name.c_str(), *std::max_element(Values.begin(), Values.end()), Median(Values));
		if (Ratio != Ratios.end())
		{
			std::printf(" %12.3f %12.3f", *std::max_element(Ratio->second.begin(), Ratio->second.end()), Median(Ratio->second));
		}
		std::printf("\n");
	}
	return 0;
}
