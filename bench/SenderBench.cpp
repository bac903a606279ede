// Speed of the sender against the floor that the operating system sets: the same
// datagram from a raw socket configured the same way, measured in the same run.
#include "AxisCommand.h"
#include "Engine/Engine.h"
#include "IPConfigFile.h"
#include "Loopback.h"
#include "Misc/Paths.h"
#include "PlatformCommand.h"
#include "StandIn/LogOutput.h"
#include "StandIn/ProjectDir.h"
#include "UDPSender.h"
#include "VelomarMotion.h"
#include "VelomarRigModel.h"
#include "UdpReceiver.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <thread>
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
		const int Off = 0;
		::setsockopt(Socket, IPPROTO_IP, IP_MULTICAST_LOOP, &Off, sizeof(Off));
		::setsockopt(Socket, IPPROTO_IP, IP_MULTICAST_TTL, &On, sizeof(On));
		const int SendSize = 2 * 1024 * 1024;
		::setsockopt(Socket, SOL_SOCKET, SO_SNDBUF, &SendSize, sizeof(SendSize));
		const int ReceiveSize = 4 * 1024 * 1024;
		::setsockopt(Socket, SOL_SOCKET, SO_RCVBUF, &ReceiveSize, sizeof(ReceiveSize));
		::fcntl(Socket, F_SETFL, ::fcntl(Socket, F_GETFL, 0) | O_NONBLOCK);
		return Socket;
	}

	// A loopback receiver on a plain socket, read by a thread when drained, so that the
	// kernel never drops on a full queue; undrained, it drops what does not fit.
	class FBenchReceiver
	{
	public:
		explicit FBenchReceiver(bool bDrained)
			: Socket(::socket(AF_INET, SOCK_DGRAM, 0))
		{
			sockaddr_in Bound = Loopback(0);
			::bind(Socket, reinterpret_cast<const sockaddr*>(&Bound), sizeof(Bound));
			socklen_t Length = sizeof(Bound);
			::getsockname(Socket, reinterpret_cast<sockaddr*>(&Bound), &Length);
			BoundPort = ntohs(Bound.sin_port);
			const timeval Timeout{0, 50000};
			::setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &Timeout, sizeof(Timeout));
			if (bDrained)
			{
				Drainer = std::thread([this] {
					char Buffer[2048];
					while (!bStop.load(std::memory_order_relaxed))
					{
						::recv(Socket, Buffer, sizeof(Buffer), 0);
					}
				});
			}
		}
		~FBenchReceiver()
		{
			bStop = true;
			if (Drainer.joinable())
			{
				Drainer.join();
			}
			::close(Socket);
		}
		FBenchReceiver(const FBenchReceiver&) = delete;
		FBenchReceiver& operator=(const FBenchReceiver&) = delete;
		std::uint16_t Port() const { return BoundPort; }

	private:
		int Socket;
		std::uint16_t BoundPort = 0;
		std::atomic<bool> bStop{false};
		std::thread Drainer;
	};

	double Median(std::vector<double> Values)
	{
		std::sort(Values.begin(), Values.end());
		return Values[Values.size() / 2];
	}

	// Calls in a block: one clock reading for many calls, so that the clock's own cost is small.
	constexpr int Block = 500;

	// The mean time of one call of Body over a block, in nanoseconds.
	template <typename FBody>
	double TimeBlock(FBody&& Body)
	{
		using FClock = std::chrono::steady_clock;
		const FClock::time_point Start = FClock::now();
		for (int Index = 0; Index < Block; ++Index)
		{
			Body();
		}
		return std::chrono::duration<double, std::nano>(FClock::now() - Start).count() / Block;
	}

	// The plug-in's call and a raw sendto of the same bytes through a socket set up as the
	// sender's, in alternating blocks of one run, so that a shared machine's drift falls on
	// both alike. Reports each one's fastest and median block, their ratios, and the plug-in
	// call's heap allocations.
	template <typename FPlugInCall>
	void CompareWithRawSendto(benchmark::State& State, const char* Payload, std::size_t Count, FPlugInCall PlugInCall)
	{
		const FBenchReceiver Receiver(State.range(0) == 1);
		const int Socket = RawSocketLikeTheSender();
		const sockaddr_in To = Loopback(Receiver.Port());
		UUDPSender::StartUDPSender(TEXT("bench"), TEXT(""), TEXT("127.0.0.1"), Receiver.Port());
		UAxisCommand::SetPositionLimit(FVector(100, 100, 50));
		UAxisCommand::SetRotationLimit(FVector(10, 10, 20));
		std::vector<double> Raw;
		std::vector<double> PlugIn;
		Raw.reserve(static_cast<std::size_t>(State.max_iterations));
		PlugIn.reserve(static_cast<std::size_t>(State.max_iterations));
		long long PlugInAllocations = 0;
		const auto RawBlock = [&] {
			Raw.push_back(TimeBlock([&] { benchmark::DoNotOptimize(::sendto(Socket, Payload, Count, 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To))); }));
		};
		const auto PlugInBlock = [&] {
			const long long Before = Allocations.load();
			const double Nanoseconds = TimeBlock(PlugInCall);
			PlugInAllocations += Allocations.load() - Before;
			PlugIn.push_back(Nanoseconds);
		};
		bool bRawFirst = true;
		for (auto _ : State)
		{
			// Which goes first alternates, so that neither always follows the other's cache state.
			if (bRawFirst)
			{
				RawBlock();
				PlugInBlock();
			}
			else
			{
				PlugInBlock();
				RawBlock();
			}
			bRawFirst = !bRawFirst;
		}
		UUDPSender::CloseUDPSender();
		::close(Socket);
		const double RawFastest = Fastest(Raw);
		const double PlugInFastest = Fastest(PlugIn);
		State.counters["raw_fastest_ns"] = RawFastest;
		State.counters["raw_median_ns"] = Median(Raw);
		State.counters["plugin_fastest_ns"] = PlugInFastest;
		State.counters["plugin_median_ns"] = Median(PlugIn);
		State.counters["ratio_fastest"] = PlugInFastest / RawFastest;
		State.counters["ratio_median"] = Median(PlugIn) / Median(Raw);
		State.counters["allocs/op"] = static_cast<double>(PlugInAllocations) / static_cast<double>(State.iterations() * Block);
	}

	void BM_SetSendDataAgainstSendto(benchmark::State& State)
	{
		CompareWithRawSendto(State, WorkedExample, 36, [] { UAxisCommand::SetSendData(FVector(-25, 12.5, 60), FVector(3, -4.5, 0.01)); });
	}
	BENCHMARK(BM_SetSendDataAgainstSendto)->ArgName("drained")->Arg(0)->Arg(1)->Iterations(1000)->Unit(benchmark::kMillisecond);

	void BM_SetStopDataAgainstSendto(benchmark::State& State)
	{
		CompareWithRawSendto(State, "run", 3, [] { UAxisCommand::SetStopData(false); });
	}
	BENCHMARK(BM_SetStopDataAgainstSendto)->ArgName("drained")->Arg(0)->Arg(1)->Iterations(1000)->Unit(benchmark::kMillisecond);

	// The encoder alone: six values clamped, scaled and written as the 36 bytes.
	void BM_BuildMotionCommand(benchmark::State& State)
	{
		FVector Move(-25, 12.5, 60);
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(Move);
			const VelomarSixAxis::FMotionCommand Command =
				VelomarSixAxis::BuildMotionCommand(Move, FVector(3, -4.5, 0.01), FVector(100, 100, 50), FVector(10, 10, 20));
			benchmark::DoNotOptimize(Command.Bytes[35]);
		}
	}
	BENCHMARK(BM_BuildMotionCommand)->ComputeStatistics("min", Fastest);

	// One game tick of motion cueing and the guard, at 60 Hz: eight or nine internal steps.
	void BM_CueAndGuardTick(benchmark::State& State)
	{
		UAxisCommand::SetPositionLimit(FVector(100, 100, 50));
		UAxisCommand::SetRotationLimit(FVector(10, 10, 20));
		FVelomarMotionCue Cue;
		FVelomarMotionGuard Guard;
		Guard.Engage();
		double Seconds = 0.0;
		for (auto _ : State)
		{
			FVector Move;
			FVector Rotate;
			Cue.Step(FVector(2.0 * std::sin(Seconds), std::cos(Seconds), 9.80665), FVector(0.0, 5.0 * std::sin(Seconds), 0.0), 1.0 / 60.0, Move, Rotate);
			FVector SafeMove;
			FVector SafeRotate;
			Guard.Step(Move, Rotate, 1.0 / 60.0, SafeMove, SafeRotate);
			benchmark::DoNotOptimize(SafeRotate);
			Seconds += 1.0 / 60.0;
		}
	}
	BENCHMARK(BM_CueAndGuardTick)->ComputeStatistics("min", Fastest);

	// One tick of the rig's leg lengths and the guard held within its workspace, on a heave that
	// asks more than the legs allow half the time: the bisections at the edge included.
	void BM_LegsAndWorkspaceTick(benchmark::State& State)
	{
		UAxisCommand::SetPositionLimit(FVector(100, 100, 50));
		UAxisCommand::SetRotationLimit(FVector(10, 10, 20));
		FVelomarRigGeometry Geometry;
		Geometry.Stroke = 130.0;
		const FVelomarRigModel Rig(Geometry);
		FVelomarMotionGuard Guard;
		Guard.LimitToWorkspace(Geometry, 10.0);
		Guard.Engage();
		double Seconds = 0.0;
		for (auto _ : State)
		{
			FVector SafeMove;
			FVector SafeRotate;
			Guard.Step(FVector(0.0, 0.0, 50.0 * std::sin(Seconds)), FVector(0.0, 8.0 * std::cos(Seconds), 0.0), 1.0 / 60.0, SafeMove, SafeRotate);
			double Lengths[6];
			Rig.LegLengths(SafeMove, SafeRotate, Lengths);
			benchmark::DoNotOptimize(Lengths[5]);
			Seconds += 1.0 / 60.0;
		}
	}
	BENCHMARK(BM_LegsAndWorkspaceTick)->ComputeStatistics("min", Fastest);

	// One 60 Hz game tick through the nodes (the cue, then the guard stepped in the module's
	// platform state) against the SetSendData that follows it, in alternating blocks of one run,
	// with the receiver drained; with and without the workspace limit.
	void BM_GameTickAgainstSetSendData(benchmark::State& State)
	{
		const FBenchReceiver Receiver(true);
		UUDPSender::StartUDPSender(TEXT("bench"), TEXT(""), TEXT("127.0.0.1"), Receiver.Port());
		UAxisCommand::SetPositionLimit(FVector(100, 100, 50));
		UAxisCommand::SetRotationLimit(FVector(10, 10, 20));
		FVelomarMotionCue Cue;
		FVelomarMotionGuard Guard;
		if (State.range(0) == 1)
		{
			FVelomarRigGeometry Geometry;
			Geometry.Stroke = 130.0;
			UVelomarMotion::LimitGuardToWorkspace(Guard, Geometry, 10.0);
		}
		UVelomarMotion::EngageGuard(Guard);
		FVector SafeMove;
		FVector SafeRotate;
		double Seconds = 0.0;
		const auto Tick = [&]
		{
			FVector Move;
			FVector Rotate;
			UVelomarMotion::CueMotion(Cue, FVector(2.0 * std::sin(Seconds), std::cos(Seconds), 9.80665), FVector(0.0, 5.0 * std::sin(Seconds), 0.0),
				1.0f / 60.0f, Move, Rotate);
			UVelomarMotion::GuardMotion(Guard, Move, Rotate, 1.0f / 60.0f, SafeMove, SafeRotate);
			Seconds += 1.0 / 60.0;
		};
		const auto Send = [&] { UAxisCommand::SetSendData(SafeMove, SafeRotate); };
		std::vector<double> Ticks;
		std::vector<double> Sends;
		for (auto _ : State)
		{
			Ticks.push_back(TimeBlock(Tick));
			Sends.push_back(TimeBlock(Send));
		}
		UVelomarMotion::ParkGuard(Guard);
		UUDPSender::CloseUDPSender();
		State.counters["tick_median_ns"] = Median(Ticks);
		State.counters["send_median_ns"] = Median(Sends);
		State.counters["ratio_median"] = Median(Ticks) / Median(Sends);
		State.counters["ratio_fastest"] = Fastest(Ticks) / Fastest(Sends);
	}
	BENCHMARK(BM_GameTickAgainstSetSendData)->ArgName("workspace")->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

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
