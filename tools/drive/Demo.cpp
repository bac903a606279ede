/*
 * Sends known poses and brake commands through the plug-in's static functions to a UDP receiver in
 * this same process, then decodes what arrives and compares it with what was asked. RunDemo binds
 * the receiver first, because the sender needs its port, then applies the limits, sweeps each axis
 * and works the brake. FDemo waits for a datagram after each send, so what arrives is judged
 * against the command just given. Its tally, shared by poses and brakes, decides the verdict; a
 * stop ends the run without one.
 */
#include "Demo.h"

#include "AxisCommand.h"
#include "DriveSession.h"
#include "ExitCodes.h"
#include "GameAxes.h"
#include "MotionRun.h"
#include "StopSignal.h"
#include "UDPSender.h"
#include "UdpReceiver.h"
#include "WireDecoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <chrono>
#include <string>
#include <string_view>

namespace Velomar
{
	namespace
	{
		// The same limits scale the poses on sending, through ApplyLimits, and on decoding,
		// through ToGamePose; if the two differed, good datagrams would count as wrong.
		constexpr FGameLimits DemoLimits = CommonRigLimits;

		double LimitOf(std::size_t Component)
		{
			return Components(DemoLimits.Position, DemoLimits.Rotation)[Component];
		}

		struct FTally
		{
			int Sent = 0;
			int Matched = 0;
			int Lost = 0;
			int Wrong = 0;

			// bMatched must imply bArrived, as both callers ensure; then a command lands in just
			// one of the three counts and Sent is their sum.
			void Count(bool bArrived, bool bMatched)
			{
				++Sent;
				Lost += bArrived ? 0 : 1;
				Wrong += bArrived && !bMatched ? 1 : 0;
				Matched += bMatched ? 1 : 0;
			}
		};

		// Every component decoded within one step (limit / 1024) of what was asked, clamped to the limit.
		bool Matches(const std::array<double, 6>& Asked, const std::array<int, 6>& Axes)
		{
			const FGamePose Pose = ToGamePose(Axes, DemoLimits);
			const std::array<double, 6> Decoded = Components(Pose.Move, Pose.Rotate);
			for (std::size_t Component = 0; Component < 6; ++Component)
			{
				const double Limit = LimitOf(Component);
				// A value beyond the limit is expected to arrive held at it: with a limit of 100,
				// 150 is compared as 100, and a decoded 99.95 passes because the step is about
				// 0.098.
				const double Expected = std::clamp(Asked[Component], -Limit, Limit);
				if (std::fabs(Decoded[Component] - Expected) > Limit / FullScale)
				{
					return false;
				}
			}
			return true;
		}

		std::string WireFields(const std::array<int, 6>& Axes)
		{
			std::string Text;
			for (std::size_t Axis = 0; Axis < 6; ++Axis)
			{
				if (Axes[Axis] != 0)
				{
					if (!Text.empty())
					{
						Text += ' ';
					}
					Text += AxisLetters[Axis];
					Text += '=';
					Text += std::to_string(Axes[Axis]);
				}
			}
			return Text.empty() ? "all zero" : Text;
		}

		class FDemo
		{
		public:
			// Port 0 has the system choose a free port, which Port() reads back for the sender.
			FDemo(std::ostream& InOut)
				: Out(InOut)
				, Receiver(FEndpoint{"127.0.0.1", 0})
			{
			}

			std::uint16_t Port() const { return Receiver.LocalEndpoint().Port; }

			// Sends one pose and checks what arrives; prints a row when bShow.
			void Pose(std::size_t Input, double Value, bool bShow)
			{
				std::array<double, 6> Asked{};
				// The other five stay zero and Matches checks all six, so a value that turns up on
				// the wrong axis is a mismatch too.
				Asked[Input] = Value;
				UAxisCommand::SetSendData(FVector(Asked[0], Asked[1], Asked[2]), FVector(Asked[3], Asked[4], Asked[5]));
				const std::optional<FReceivedDatagram> Datagram = Receiver.Receive(std::chrono::milliseconds(1000));
				const FDecodedDatagram Decoded = Datagram ? DecodeDatagram(Datagram->Payload) : FDecodedDatagram{};
				const bool bMatched = Datagram && Decoded.Kind == EDatagramKind::Motion && Matches(Asked, Decoded.Axes);
				Tally.Count(Datagram.has_value(), bMatched);
				if (bShow || !bMatched)
				{
					std::string Received = "nothing arrived";
					if (Datagram && Decoded.Kind == EDatagramKind::Motion)
					{
						const FGamePose Pose = ToGamePose(Decoded.Axes, DemoLimits);
						Received = WireFields(Decoded.Axes) + " -> " + Format(Components(Pose.Move, Pose.Rotate)[Input]) + " " + std::string(GameInputs[Input].Unit);
					}
					else if (Datagram)
					{
						Received = "malformed: " + Decoded.Reason;
					}
					// Each row as it is checked, also to a pipe or a file that is being watched.
					Out << "  " << Pad(std::string(GameInputs[Input].Name), 9) << Pad(Format(Value) + " " + std::string(GameInputs[Input].Unit), 14) << Pad(Received, 36)
						<< (bMatched ? "ok" : "MISMATCH") << "\n"
						<< std::flush;
				}
			}

			void Brake(bool bIsStop)
			{
				UAxisCommand::SetStopData(bIsStop);
				const std::optional<FReceivedDatagram> Datagram = Receiver.Receive(std::chrono::milliseconds(1000));
				const EDatagramKind Expected = bIsStop ? EDatagramKind::Stop : EDatagramKind::Run;
				const bool bMatched = Datagram && DecodeDatagram(Datagram->Payload).Kind == Expected;
				Tally.Count(Datagram.has_value(), bMatched);
				const std::string Received = Datagram
					? fmt::format("\"{}\"", std::string_view(reinterpret_cast<const char*>(Datagram->Payload.data()), Datagram->Payload.size()))
					: "nothing arrived";
				Out << "  " << Pad("isStop", 9) << Pad(bIsStop ? "true" : "false", 14) << Pad(Received, 36) << (bMatched ? "ok" : "MISMATCH") << "\n";
			}

			FTally Tally;

		private:
			static std::string Format(double Value) { return fmt::format("{:+.3f}", Value); }

			static std::string Pad(std::string Text, std::size_t Width)
			{
				// A text that fills its column still gets one space: nine letters in a width of 9
				// become ten characters, so columns never run together.
				Text.resize(std::max(Width, Text.size() + 1), ' ');
				return Text;
			}

			std::ostream& Out;
			FUdpReceiver Receiver;
		};
	}

	int RunDemo(std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop)
	{
		// Made before the sender starts, so that its messages are heard, and destroyed last, when
		// it writes the count of repeated lines.
		const FDriveSession Session(Err, false);
		FDemo Demo(Out);
		Out << "velomar-drive demo: a trial receiver on 127.0.0.1:" << Demo.Port() << " stands in for the platform's controller\n";
		if (!UUDPSender::StartUDPSender(TEXT("velomar-demo"), FString(), TEXT("127.0.0.1"), Demo.Port()))
		{
			Err << "velomar-drive: the sender did not start towards the demo receiver\n";
			return ExitCode::WorkFailed;
		}
		ApplyLimits(DemoLimits);
		const FVector3& Position = DemoLimits.Position;
		const FVector3& Rotation = DemoLimits.Rotation;
		Out << fmt::format("limits: position ({}, {}, {}) mm, rotation ({}, {}, {}) deg\n\n", Position.X, Position.Y, Position.Z, Rotation.X,
			Rotation.Y, Rotation.Z);
		Out << "  asked    value         received on the wire -> decoded     check\n";

		// Each axis's poses and its sweep at 50 Hz, checked frame by frame (only mismatches
		// printed), then the brake; false once a stop is asked.
		constexpr int SweepFrames = 25;
		const auto Sweep = [&](const std::size_t Input) {
			const double Limit = LimitOf(Input);
			// Half and full travel, half as much again to test the clamp, the negative side, then
			// back to zero before the sweep.
			for (const double Fraction : {0.5, 1.0, 1.5, -0.25, -1.0, 0.0})
			{
				if (Stop.load())
				{
					return false;
				}
				Demo.Pose(Input, Fraction * Limit, true);
			}
			const int MatchedBefore = Demo.Tally.Matched;
			for (int Frame = 0; Frame < SweepFrames; ++Frame)
			{
				// One full cycle in 25 frames: frame 0 asks 0, frame 6 about 0.998 of the limit,
				// and frame 24 about -0.249 of it.
				Demo.Pose(Input, Limit * std::sin(2.0 * std::numbers::pi * Frame / SweepFrames), false);
				if (!SleepUnlessStopped(std::chrono::milliseconds(20), Stop))
				{
					return false;
				}
			}
			Out << "  " << GameInputs[Input].Name << " sweep: " << Demo.Tally.Matched - MatchedBefore << " of " << SweepFrames << " frames decoded as asked\n\n";
			return true;
		};
		bool bRan = true;
		for (std::size_t Input = 0; bRan && Input < GameInputs.size(); ++Input)
		{
			bRan = Sweep(Input);
		}
		// Stop is read again because it can turn true after the last sweep has already returned
		// true.
		if (!bRan || Stop.load())
		{
			const bool bSentAny = Demo.Tally.Sent > 0;
			if (bSentAny)
			{
				// A last neutral pose, sent before the sender closes; with nothing sent there is
				// no pose to undo.
				Demo.Pose(0, 0.0, false);
			}
			UUDPSender::CloseUDPSender();
			Err << "velomar-drive: stopped by a signal: no verdict; "
				<< (bSentAny ? "the demo receiver was left at neutral\n" : "nothing was sent\n");
			return ExitCode::Interrupted;
		}
		Demo.Brake(true);
		// The release comes last, so the brake is not left on.
		Demo.Brake(false);
		UUDPSender::CloseUDPSender();

		const FTally& Tally = Demo.Tally;
		const bool bPass = Tally.Matched == Tally.Sent;
		Out << "\nVERDICT: " << (bPass ? "PASS" : "FAIL") << " - " << Tally.Matched << " of " << Tally.Sent
			<< " commands arrived as asked (" << Tally.Lost << " lost, " << Tally.Wrong << " wrong); every axis and the brake "
			<< (bPass ? "reach the controller the way the game meant them" : "need a look") << "\n";
		return bPass ? ExitCode::Done : ExitCode::WorkFailed;
	}
}
