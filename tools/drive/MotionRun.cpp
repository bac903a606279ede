/*
 * Plays a wave or profile to its end on one paced loop: a tick samples the motion, clamps it,
 * scales it by the ease envelope, steps the motion guard and sends what the guard returns.
 * StartSender has to succeed first, because it vets the destination and sets the plug-in's limits
 * before a pose goes out. FRealTimeSteps turns clock readings into the guard's step times, and
 * FParkWait counts those same steps to bound the closing park. A stop signal shortens the motion
 * but not the park. FinishRun then makes the summary and the exit code from the pacer's figures,
 * the failed sends and the park's outcome.
 */
#include "MotionRun.h"

#include "AxisCommand.h"
#include "Broadcast.h"
#include "EngineVectors.h"
#include "ExitCodes.h"
#include "HeldBack.h"
#include "IPAddress.h"
#include "Pacing.h"
#include "StandIn/Utf8.h"
#include "StopSignal.h"
#include "UDPSender.h"
#include "UserError.h"
#include "UserText.h"
#include "VelomarMotionGuard.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Velomar
{
	namespace
	{
		double ClampTo(double Value, double Limit)
		{
			// The limit's sign is ignored: -50 and 50 both allow -50 to 50. std::clamp also needs
			// its low bound to be no greater than its high one.
			const double Magnitude = std::fabs(Limit);
			return std::clamp(Value, -Magnitude, Magnitude);
		}

		FVector3 Clamped(const FVector3& V, const FVector3& Limit)
		{
			return {ClampTo(V.X, Limit.X), ClampTo(V.Y, Limit.Y), ClampTo(V.Z, Limit.Z)};
		}

		// What the encoder will send, so that easing scales the motion the platform really makes.
		FMotionSample ClampedToLimits(const FMotionSample& Sample, const FGameLimits& Limits)
		{
			return FMotionSample{Clamped(Sample.Move, Limits.Position), Clamped(Sample.Rotate, Limits.Rotation), Sample.Brake};
		}

		// Why the plug-in would not start towards Destination, said as bad input: empty when it would.
		std::string InvalidDestination(const FUDPSenderDestination& Destination, const std::string& IPConfig)
		{
			const std::string FromFile = fmt::format(" from the IP configuration file {}", Printable(IPConfig));
			if (!Destination.bIsValidIP)
			{
				return fmt::format("RemoteIP '{}'{} is not an IPv4 address: give four numbers from 0 to 255, such as {}",
					Printable(StandIn::ToUtf8(Destination.RemoteIP)), Destination.FileRemoteIP.IsEmpty() ? " (--ip)" : FromFile,
					Blueprint::DefaultRemoteIP);
			}
			// Looked at only once the address has passed, so when both are wrong the address alone
			// is reported.
			if (Destination.RemotePort < 1 || Destination.RemotePort > 65535)
			{
				return fmt::format("RemotePort {}{} is not a UDP port: give one from 1 to 65535", Destination.RemotePort,
					Destination.FileRemotePort == 0 ? " (--port)" : FromFile);
			}
			return {};
		}

		void CheckComponent(std::string_view Name, double Peak, double Limit, bool bAllowClipping)
		{
			// An unused axis passes whatever its limit, so this comes before the zero-limit test:
			// a rig with a locked axis can still play motion that leaves it alone.
			if (Peak == 0.0)
			{
				return;
			}
			// Refused even when clipping is allowed, since clipping to 0 would drop the axis's
			// whole motion.
			if (Limit == 0.0)
			{
				throw FUserError(fmt::format("{} asks {} but its limit is 0, which holds the axis at neutral: give it a limit in --limits", Name, Peak));
			}
			// Peak is already a magnitude, so it is compared with the limit's magnitude. With a
			// limit of 50, a peak of 50 passes and 60 is refused unless clipping is allowed.
			if (Peak > std::fabs(Limit) && !bAllowClipping)
			{
				throw FUserError(fmt::format("{} asks up to {} but its limit is {}: lower the motion, raise the limit, or pass --allow-clipping to hold it at the limit",
					Name, Peak, std::fabs(Limit)));
			}
		}
	}

	void CheckAgainstLimits(const FMotionRun& Run, const FGameLimits& Limits)
	{
		// One index has to mean the same axis in both arrays and in GameInputs. The first axis at
		// fault throws, so later ones go unreported. RunMotion does not make this check: its
		// caller does, beforehand.
		const std::array<double, 6> Peak = Components(Run.Peak.Move, Run.Peak.Rotate);
		const std::array<double, 6> Limit = Components(Limits.Position, Limits.Rotation);
		for (std::size_t Input = 0; Input < GameInputs.size(); ++Input)
		{
			CheckComponent(GameInputs[Input].Name, Peak[Input], Limit[Input], Run.bAllowClipping);
		}
	}

	void ConfigureGuard(FVelomarMotionGuard& Guard, const FSenderOptions& Sender)
	{
		// Replaces the whole parameter set, so a caller's own overrides must come after this call.
		Guard.Parameters = Sender.Guard;
		if (Sender.Workspace)
		{
			Guard.LimitToWorkspace(*Sender.Workspace, Sender.WorkspaceMargin);
		}
	}

	void ApplyLimits(const FGameLimits& Limits)
	{
		UAxisCommand::SetPositionLimit(ToEngine(Limits.Position));
		UAxisCommand::SetRotationLimit(ToEngine(Limits.Rotation));
	}

	std::string DestinationRefusal(const FUDPSenderDestination& Destination, const std::string& IPConfig, const std::string_view PinName)
	{
		// An address the start rejects sends nothing: the start says why.
		if (!Destination.Address || !Destination.bIsValidIP)
		{
			return {};
		}
		uint32 Address = 0;
		Destination.Address->GetIp(Address);
		const std::string RemoteIP = Printable(StandIn::ToUtf8(Destination.RemoteIP));
		// PinName is joined straight to the address, so it brings its own separator, as the
		// trailing space in "--ip " does.
		const std::string Named = Destination.FileRemoteIP.IsEmpty() ? fmt::format("{}{}", PinName, RemoteIP)
																	 : fmt::format("RemoteIP {} from the IP configuration file {}", RemoteIP, Printable(IPConfig));
		// Two arguments choose the overload that judges the numeric address; this is not
		// recursion.
		return DestinationRefusal(Named, Address);
	}

	bool StartSender(const FSenderOptions& Sender, std::ostream& Err)
	{
		// Resolved once: the same Destination is checked below and handed to the start, so the
		// address vetted is the one used.
		const FUDPSenderDestination Destination =
			UUDPSender::ResolveDestination(StandIn::FromUtf8(Sender.IPConfig), StandIn::FromUtf8(Sender.RemoteIP), Sender.RemotePort);
		// Without a socket subsystem there is no address to check: the start says so.
		if (const std::string Invalid = Destination.Address ? InvalidDestination(Destination, Sender.IPConfig) : std::string(); !Invalid.empty())
		{
			throw FUserError(Invalid);
		}
		if (const std::string Refusal = Sender.bAllowBroadcast ? std::string() : DestinationRefusal(Destination, Sender.IPConfig, "--ip "); !Refusal.empty())
		{
			throw FUserError(Refusal);
		}
		if (!UUDPSender::StartUDPSenderTo(TEXT("velomar-drive"), Destination))
		{
			Err << "velomar-drive: the sender did not start (see the message above); check --ip, --port and --ipconfig\n";
			return false;
		}
		// Reached only after a successful start; a failed one leaves the plug-in's limits as they
		// were.
		ApplyLimits(Sender.Limits);
		return true;
	}


	// RateHz must be above zero; 50 Hz gives a tick of 0.02 s. The guard is held by reference and
	// must outlive this object.
	FRealTimeSteps::FRealTimeSteps(FVelomarMotionGuard& InGuard, const double RateHz, const FPacer::FClock::time_point InLastSent)
		: Guard(InGuard)
		, TickSeconds(1.0 / RateHz)
		, LastSent(InLastSent)
	{
	}

	// Call it once per send: it moves LastSent on, so a second call for the same send would
	// measure almost no time.
	FGuardStep FRealTimeSteps::Before(const FPacer::FClock::time_point Now)
	{
		const double Since = std::chrono::duration<double>(Now - LastSent).count();
		LastSent = Now;
		if (Since > TickSeconds + FVelomarMotionGuard::MaxStepSeconds)
		{
			Guard.Rest();
			// The shorter of the two, because at a low rate one tick can itself exceed
			// MaxStepSeconds.
			return {std::min(TickSeconds, FVelomarMotionGuard::MaxStepSeconds), true};
		}
		// A first send at the start time steps by 0. A gap over MaxStepSeconds but within the
		// threshold above is cut to MaxStepSeconds, so the guard's time then lags the clock.
		return {std::clamp(Since, 0.0, FVelomarMotionGuard::MaxStepSeconds), false};
	}

	FParkWait::FParkWait(FVelomarMotionGuard& InGuard)
		: Guard(InGuard)
		, Longest(InGuard.LongestParkSeconds())
	{
	}

	void FParkWait::Stepped(const FGuardStep& Step)
	{
		if (Step.bRested)
		{
			// The bound is read again from the rested guard. The step that came with the rest is
			// still counted below, as the first of the new wait.
			Longest = Guard.LongestParkSeconds();
			Counted = 0.0;
		}
		Counted += std::clamp(Step.Seconds, 0.0, FVelomarMotionGuard::MaxStepSeconds);
	}

	bool FParkWait::IsWaiting() const
	{
		// Counted equal to Longest still waits and only more is overdue, so parked, waiting and
		// overdue exclude one another.
		return !IsParked() && Counted <= Longest;
	}

	bool FParkWait::IsOverdue() const
	{
		return !IsParked() && Counted > Longest;
	}

	bool FParkWait::IsParked() const
	{
		// Asked of the guard afresh, so a park completed by the very step that passes Longest
		// counts as parked, not overdue.
		return Guard.GetState() == EVelomarGuardState::Parked;
	}

	double FParkWait::MostSecondsLeft() const
	{
		// The last step can carry Counted past Longest, which would otherwise give a negative
		// time.
		return std::max(0.0, Longest - Counted);
	}

	void SayWhenStopRepeated(std::ostream& Err, const double Seconds)
	{
		// No flag is kept here: saying it once, though this is called at each tick, rests on
		// StopRepeated.
		if (StopRepeated())
		{
			Err << fmt::format("velomar-drive: stop heard again: the ease to neutral goes on, {:.1f} s at most; a person may be on the rig, "
							   "so it is not cut short (SIGKILL would leave the platform where it is)\n",
				Seconds);
		}
	}

	void FParkWait::ReportOverdue(std::ostream& Err, const std::string_view Left) const
	{
		Err << fmt::format("velomar-drive: the platform did not park within {:.1f} s, the longest park the guard's limits allow: this is a "
						   "fault; {}; please report it with the command line\n",
			Longest, Left);
	}

	int FinishRun(const FPacer& Pacer, std::uint64_t Failed, FPacer::FClock::time_point Start, FPacer::FClock::time_point End, double RateHz,
		bool bStopped, const FParkWait& Parking, std::ostream& Out, std::ostream& Err)
	{
		const double Seconds = std::chrono::duration<double>(End - Start).count();
		// The pacer counts attempts, failed ones included. Of 500 attempts in 10 s with 3 failed,
		// the summary says 497 sent and 50 Hz achieved. Failed must not exceed this count, or the
		// unsigned subtraction wraps.
		const std::uint64_t Attempted = Pacer.SentCount();
		Out << fmt::format("sent {} motion commands, {} failed, in {:.2f} s: {:.2f} Hz achieved (target {:.2f} Hz), lateness p50 {:.2f} ms, "
						   "p99 {:.2f} ms, worst {:.3f} ms, {} deadlines skipped",
				   Attempted - Failed, Failed, Seconds, Seconds > 0.0 ? static_cast<double>(Attempted) / Seconds : 0.0, RateHz,
				   Pacer.LatenessPercentileMilliseconds(0.5), Pacer.LatenessPercentileMilliseconds(0.99), Pacer.WorstLatenessMilliseconds(),
				   Pacer.SkippedCount())
			<< (bStopped && !Parking.IsOverdue() ? " (stopped by a signal, eased back to neutral)" : "") << "\n"
			<< std::flush;
		if (Failed > 0)
		{
			Err << "velomar-drive: " << Failed << " of " << Attempted << " motion commands did not go out (see the messages above)\n";
		}
		if (Parking.IsOverdue())
		{
			Parking.ReportOverdue(Err, StoppedSending);
		}
		// Judged before the stop, so an interrupted run that also lost a command returns
		// WorkFailed, not Interrupted.
		if (Failed > 0 || Parking.IsOverdue())
		{
			return ExitCode::WorkFailed;
		}
		return bStopped ? ExitCode::Interrupted : ExitCode::Done;
	}

	int RunMotion(const FSenderOptions& Sender, const FMotionRun& Run, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop)
	{
		if (!StartSender(Sender, Err))
		{
			return ExitCode::WorkFailed;
		}
		// At most a quarter of the run, so easing in and out takes no more than half of it: 2 s
		// gives 0.5 s, 10 s gives 1 s.
		const double Ease = std::min(1.0, Run.Duration / 4.0);
		const FDriveClock& Clock = Sender.Clock;
		const FPacer::FClock::time_point Start = Clock.Now();
		FPacer Pacer(Start, Run.RateHz);
		std::optional<double> StopAt;
		std::optional<bool> Brake;
		std::uint64_t Failed = 0;
		double End = Run.Duration;
		// Every pose goes through the plug-in's guard, stepped by the time that really passed:
		// a stalled process, a profile's step or a wave too fast for the rig never jumps it.
		FVelomarMotionGuard Guard;
		ConfigureGuard(Guard, Sender);
		// The whole motion is known: a wave the guard slows never swings wider than asked.
		Guard.SetReach(ToEngine(Run.Peak.Move), ToEngine(Run.Peak.Rotate));
		// The envelope eases in and out; the guard's park only takes up what it lags behind.
		Guard.Parameters.EngageSeconds = 0.0;
		// These overrides must follow ConfigureGuard, which would overwrite them, and precede
		// Engage.
		Guard.Parameters.ParkSeconds = 0.0;
		Guard.Engage();
		FRealTimeSteps Steps(Guard, Run.RateHz, Start);
		FPose Sent;
		FHeldBack HeldBack;
		// Returns what it stepped the guard by; what it sent is left in Sent.
		const auto SendGuarded = [&](const FVector& Move, const FVector& Rotate) {
			const FGuardStep Step = Steps.Before(Clock.Now());
			Guard.Step(Move, Rotate, Step.Seconds, Sent.Move, Sent.Rotate);
			// A failed send is counted and the run goes on, so the platform still gets the rest of
			// its way home.
			Failed += UAxisCommand::SendMotion(Sent.Move, Sent.Rotate) ? 0 : 1;
			return Step;
		};
		std::uint64_t Tick = 0;
		for (bool bEnded = false; !bEnded;)
		{
			Clock.SleepUntil(Pacer.Deadline(Tick));
			const double Due = Pacer.TickSeconds(Tick);
			if (Stop.load() && !StopAt)
			{
				// Set once, at the first tick that sees the stop; setting it again at later ticks
				// would keep restarting the ease.
				StopAt = Due;
				// The stop can only bring the end forward. In a 10 s run with a 1 s ease, a stop
				// at 4 s ends it at 5 s, while one at 9.7 s leaves it at 10 s.
				End = std::min(End, Due + Ease);
			}
			if (StopAt)
			{
				SayWhenStopRepeated(Err, End - Due + Guard.LongestParkSeconds());
			}
			// The first tick at or past the end sends the end itself, so that the motion's last
			// sample and brake go out even when a stall skipped the tick that was due with them.
			bEnded = Due >= End;
			const double Seconds = std::min(Due, End);
			// Clamped before scaling: 150 asked against a limit of 100, at an envelope of 0.5,
			// sends 50. Scaling first would send 75 and flatten the ease at the limit.
			const FMotionSample Sample = Scaled(ClampedToLimits(Run.Sample(Seconds), Sender.Limits), Envelope(Seconds, Run.Duration, Ease, StopAt));
			if (Sample.Brake && Sample.Brake != Brake)
			{
				Brake = Sample.Brake;
				// Set ahead of this tick's motion command, and only when the sample carries a
				// brake that differs from the last one set.
				UAxisCommand::SetStopData(*Brake);
			}
			SendGuarded(ToEngine(Sample.Move), ToEngine(Sample.Rotate));
			// Must follow SendGuarded, which fills Sent: the eased pose asked for is compared with
			// the one the guard let through.
			HeldBack.Add(Seconds, Components(Sample.Move, Sample.Rotate), Components(FromEngine(Sent.Move), FromEngine(Sent.Rotate)));
			Tick = Pacer.Complete(Tick, Clock.Now());
		}
		// However the motion ended, the guard brings the platform home from what was sent.
		Guard.Park();
		// Built after Park, since the constructor reads the longest park from the guard.
		FParkWait Parking(Guard);
		while (Parking.IsWaiting())
		{
			if (StopAt)
			{
				SayWhenStopRepeated(Err, Parking.MostSecondsLeft());
			}
			// Tick and Steps carry on from the motion loop, so the park keeps its pacing and its
			// first step is measured from the last motion send.
			Clock.SleepUntil(Pacer.Deadline(Tick));
			// The wait is fed the step the guard was really given, so both count the same seconds.
			Parking.Stepped(SendGuarded(FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0)));
			Tick = Pacer.Complete(Tick, Clock.Now());
		}
		// Closed only once the park has ended or run out of time, since its steps are sends too.
		UUDPSender::CloseUDPSender();
		const int Code = FinishRun(Pacer, Failed, Start, Clock.Now(), Run.RateHz, StopAt.has_value(), Parking, Out, Err);
		HeldBack.Report(Out, Sender.Limits, Sender.Guard);
		return Code;
	}
}
