#include "MotionRun.h"

#include "AxisCommand.h"
#include "Pacing.h"
#include "StandIn/Utf8.h"
#include "UDPSender.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace Velomar
{
	namespace
	{
		FVector ToEngine(const FVector3& V)
		{
			return FVector(V.X, V.Y, V.Z);
		}

		std::string Report(const FPacer& Pacer, double Seconds, double RateHz)
		{
			char Line[256];
			std::snprintf(Line, sizeof(Line), "sent %llu motion commands in %.2f s: %.2f Hz achieved (target %.2f Hz), worst lateness %.3f ms, %llu deadlines skipped",
				static_cast<unsigned long long>(Pacer.SentCount()), Seconds, Seconds > 0.0 ? static_cast<double>(Pacer.SentCount()) / Seconds : 0.0,
				RateHz, Pacer.WorstLatenessMilliseconds(), static_cast<unsigned long long>(Pacer.SkippedCount()));
			return Line;
		}
	}

	int RunMotion(const FSenderOptions& Sender, const FMotionRun& Run, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop)
	{
		if (!UUDPSender::StartUDPSender(TEXT("velomar-drive"), StandIn::FromUtf8(Sender.IPConfig), StandIn::FromUtf8(Sender.RemoteIP), Sender.RemotePort))
		{
			Err << "velomar-drive: the sender did not start (see the message above); check --ip, --port and --ipconfig\n";
			return 2;
		}
		UAxisCommand::SetPositionLimit(ToEngine(Sender.Limits.Position));
		UAxisCommand::SetRotationLimit(ToEngine(Sender.Limits.Rotation));

		const double Ease = std::min(1.0, Run.Duration / 4.0);
		const FPacer::FClock::time_point Start = FPacer::FClock::now();
		FPacer Pacer(Start, Run.RateHz);
		std::optional<double> StopAt;
		std::optional<bool> Brake;
		double End = Run.Duration;
		for (std::uint64_t Tick = 0;;)
		{
			std::this_thread::sleep_until(Pacer.Deadline(Tick));
			const double Seconds = Pacer.TickSeconds(Tick);
			if (Stop.load() && !StopAt)
			{
				StopAt = Seconds;
				End = std::min(End, Seconds + Ease);
			}
			if (Seconds > End)
			{
				break;
			}
			const FMotionSample Sample = Scaled(Run.Sample(Seconds), Envelope(Seconds, Run.Duration, Ease, StopAt));
			if (Sample.Brake && Sample.Brake != Brake)
			{
				Brake = Sample.Brake;
				UAxisCommand::SetStopData(*Brake);
			}
			UAxisCommand::SetSendData(ToEngine(Sample.Move), ToEngine(Sample.Rotate));
			Tick = Pacer.Complete(Tick, FPacer::FClock::now());
		}
		// Always leave the platform at neutral.
		UAxisCommand::SetSendData(FVector::ZeroVector, FVector::ZeroVector);
		UUDPSender::CloseUDPSender();
		const double Elapsed = std::chrono::duration<double>(FPacer::FClock::now() - Start).count();
		Out << Report(Pacer, Elapsed, Run.RateHz) << (StopAt ? " (stopped early, eased back to neutral)" : "") << "\n";
		return 0;
	}
}
