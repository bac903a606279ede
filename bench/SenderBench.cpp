// Speed of the sender against the floor that the operating system sets: the same
// datagram from a raw socket configured the same way, measured in the same run.
#include "AxisCommand.h"
#include "Engine/Engine.h"
#include "IPConfigFile.h"
#include "Misc/Paths.h"
#include "PlatformCommand.h"
#include "StandIn/LogOutput.h"
#include "StandIn/ProjectDir.h"
#include "UDPSender.h"
#include "UdpReceiver.h"
#include "WireDecoder.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

namespace
{
	// Heap allocations, counted by the replaced global operator new below.
	std::atomic<long long> Allocations{0};

	const char WorkedExample[] = "x00128y-0256z01024u-0460v00307w00000";

	// Noise on a shared machine only ever adds time, so the fastest repetition is the
	// steadiest estimate; run with --benchmark_repetitions to get it.
	double Fastest(const std::vector<double>& Values)
	{
		return *std::min_element(Values.begin(), Values.end());
	}

	// A receiver that nobody reads: the kernel drops what does not fit, and the sender never waits.
	struct FSink
	{
		Velomar::FUdpReceiver Receiver{Velomar::FEndpoint{"127.0.0.1", 0}};
		std::uint16_t Port() const { return Receiver.LocalEndpoint().Port; }
	};

	int RawSocketLikeTheSender()
	{
		const int Socket = ::socket(AF_INET, SOCK_DGRAM, 0);
		const int On = 1;
		::setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &On, sizeof(On));
		::setsockopt(Socket, SOL_SOCKET, SO_BROADCAST, &On, sizeof(On));
		::setsockopt(Socket, IPPROTO_IP, IP_RECVERR, &On, sizeof(On));
		const int Size = 2 * 1024 * 1024;
		::setsockopt(Socket, SOL_SOCKET, SO_SNDBUF, &Size, sizeof(Size));
		::fcntl(Socket, F_SETFL, ::fcntl(Socket, F_GETFL, 0) | O_NONBLOCK);
		return Socket;
	}

	sockaddr_in Loopback(std::uint16_t Port)
	{
		sockaddr_in To{};
		To.sin_family = AF_INET;
		To.sin_port = htons(Port);
		To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		return To;
	}

	void BM_RawSendtoFloor(benchmark::State& State)
	{
		const FSink Sink;
		const int Socket = RawSocketLikeTheSender();
		const sockaddr_in To = Loopback(Sink.Port());
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(::sendto(Socket, WorkedExample, 36, 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To)));
		}
		::close(Socket);
	}
	BENCHMARK(BM_RawSendtoFloor)->ComputeStatistics("min", Fastest);

	void BM_SetSendData(benchmark::State& State)
	{
		const FSink Sink;
		UUDPSender::StartUDPSender(TEXT("bench"), TEXT(""), TEXT("127.0.0.1"), Sink.Port());
		UAxisCommand::SetPositionLimit(FVector(100, 100, 50));
		UAxisCommand::SetRotationLimit(FVector(10, 10, 20));
		const long long Before = Allocations.load();
		for (auto _ : State)
		{
			UAxisCommand::SetSendData(FVector(-25, 12.5, 60), FVector(3, -4.5, 0.01));
		}
		State.counters["allocs/op"] = static_cast<double>(Allocations.load() - Before) / static_cast<double>(State.iterations());
		UUDPSender::CloseUDPSender();
	}
	BENCHMARK(BM_SetSendData)->ComputeStatistics("min", Fastest);

	void BM_EncodeMotionCommand(benchmark::State& State)
	{
		const long long Before = Allocations.load();
		for (auto _ : State)
		{
			const TArray<uint8> Bytes = VelomarSixAxis::ToUtf8Bytes(VelomarSixAxis::BuildMotionCommand(
				FVector(-25, 12.5, 60), FVector(3, -4.5, 0.01), FVector(100, 100, 50), FVector(10, 10, 20)));
			benchmark::DoNotOptimize(Bytes.GetData());
		}
		State.counters["allocs/op"] = static_cast<double>(Allocations.load() - Before) / static_cast<double>(State.iterations());
	}
	BENCHMARK(BM_EncodeMotionCommand)->ComputeStatistics("min", Fastest);

	void BM_SendStr(benchmark::State& State)
	{
		const FSink Sink;
		UUDPSender::StartUDPSender(TEXT("bench"), TEXT(""), TEXT("127.0.0.1"), Sink.Port());
		const std::u16string Characters(static_cast<std::size_t>(State.range(0)), u'a');
		const FString Text(static_cast<int32>(Characters.size()), Characters.c_str());
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(UUDPSender::ZarnUDPSender_SendStr(Text));
		}
		State.SetComplexityN(State.range(0));
		UUDPSender::CloseUDPSender();
	}
	BENCHMARK(BM_SendStr)->RangeMultiplier(4)->Range(64, 65536 - 1024)->Complexity(benchmark::oN)->ComputeStatistics("min", Fastest);

	void BM_ReadIPConfig(benchmark::State& State)
	{
		const std::filesystem::path Root = std::filesystem::temp_directory_path() / "velomar-bench-project";
		std::filesystem::create_directories(Root / "Content");
		{
			std::ofstream File(Root / "Content" / "UDP.txt");
			for (long long Line = 0; Line < State.range(0); ++Line)
			{
				File << (Line % 2 ? "RemoteIP:127.0.0.1\n" : "RemotePort:11000\n");
			}
		}
		StandIn::SetProjectDir(FString(Root.string().c_str()));
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(VelomarSixAxis::ReadIPConfig(TEXT("UDP.txt")).RemotePort);
		}
		State.SetComplexityN(State.range(0));
		StandIn::SetProjectDir(FString());
		std::filesystem::remove_all(Root);
	}
	BENCHMARK(BM_ReadIPConfig)->RangeMultiplier(8)->Range(8, 8 << 12)->Complexity(benchmark::oN)->ComputeStatistics("min", Fastest);

	// The monitor's loop (poll, receive, decode) against a bare recvfrom, each fed by the same sendto.
	void BM_RawReceive(benchmark::State& State)
	{
		FSink Sink;
		const int Socket = RawSocketLikeTheSender();
		const sockaddr_in To = Loopback(Sink.Port());
		const int Reader = ::socket(AF_INET, SOCK_DGRAM, 0);
		sockaddr_in Bound = Loopback(0);
		::bind(Reader, reinterpret_cast<const sockaddr*>(&Bound), sizeof(Bound));
		socklen_t Length = sizeof(Bound);
		::getsockname(Reader, reinterpret_cast<sockaddr*>(&Bound), &Length);
		char Buffer[65536];
		for (auto _ : State)
		{
			::sendto(Socket, WorkedExample, 36, 0, reinterpret_cast<const sockaddr*>(&Bound), sizeof(Bound));
			benchmark::DoNotOptimize(::recvfrom(Reader, Buffer, sizeof(Buffer), 0, nullptr, nullptr));
		}
		State.SetItemsProcessed(State.iterations());
		(void)To;
		::close(Reader);
		::close(Socket);
	}
	BENCHMARK(BM_RawReceive)->ComputeStatistics("min", Fastest);

	void BM_MonitorReceiveAndDecode(benchmark::State& State)
	{
		FSink Sink;
		const int Socket = RawSocketLikeTheSender();
		const sockaddr_in To = Loopback(Sink.Port());
		for (auto _ : State)
		{
			::sendto(Socket, WorkedExample, 36, 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To));
			const auto Datagram = Sink.Receiver.Receive(std::chrono::milliseconds(100));
			benchmark::DoNotOptimize(Velomar::DecodeDatagram(Datagram->Payload).Axes);
		}
		State.SetItemsProcessed(State.iterations());
		::close(Socket);
	}
	BENCHMARK(BM_MonitorReceiveAndDecode)->ComputeStatistics("min", Fastest);
}

void* operator new(std::size_t Size)
{
	++Allocations;
	if (void* const Memory = std::malloc(Size == 0 ? 1 : Size))
	{
		return Memory;
	}
	throw std::bad_alloc();
}

void operator delete(void* Memory) noexcept
{
	std::free(Memory);
}

void operator delete(void* Memory, std::size_t) noexcept
{
	std::free(Memory);
}

int main(int Argc, char** Argv)
{
	// Diagnostics would dominate the measurement; the sender still formats them.
	const StandIn::FScopedLogOutput Quiet([](const StandIn::FLogLine&) {});
	benchmark::Initialize(&Argc, Argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
