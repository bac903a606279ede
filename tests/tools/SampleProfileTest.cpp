// The sample profile a new user starts from: it plays within the common rig's limits, each
// pose in the senses its comment gives, and ends at neutral.
#include "DriveApp.h"
#include "GameAxes.h"
#include "TestSupport.h"
#include "UDPSender.h"
#include "WireDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <span>
#include <sstream>
#include <string>
#include <vector>

TEST(SampleProfile, BringUpPlaysWithinTheCommonLimitsInItsSensesAndEndsAtNeutral)
{
	TestSupport::FLoopbackReceiver Receiver;
	const std::string Port = std::to_string(Receiver.Port());
	const std::string Path = std::string(VELOMAR_PROFILES_DIR) + "/bring-up.csv";
	// At 20 Hz the receiver's buffer holds the whole run, read once it has ended.
	const std::vector<const char*> Argv = {"velomar-drive", "profile", Path.c_str(), "--ip", "127.0.0.1", "--port", Port.c_str(), "--limits",
		"100,100,50,10,10,20", "--rate", "20"};
	std::istringstream In;
	std::ostringstream Out;
	std::ostringstream Err;
	const std::atomic<bool> Stop{false};
	const int ExitCode = Velomar::DriveMain(static_cast<int>(Argv.size()), Argv.data(), In, Out, Err, Stop, false);
	UUDPSender::CloseUDPSender();
	ASSERT_EQ(ExitCode, 0) << Err.str();

	// The farthest each wire field went, with its sign: counts of 1024 of the limit.
	std::array<int, 6> Farthest{};
	std::vector<Velomar::FDecodedDatagram> Motion;
	while (const std::optional<TestSupport::FBytes> Bytes = Receiver.Receive(std::chrono::milliseconds(200)))
	{
		const Velomar::FDecodedDatagram Decoded = Velomar::DecodeDatagram(std::span(Bytes->data(), Bytes->size()));
		if (Decoded.Kind != Velomar::EDatagramKind::Motion)
		{
			continue;
		}
		Motion.push_back(Decoded);
		for (std::size_t Field = 0; Field < Farthest.size(); ++Field)
		{
			Farthest[Field] = std::abs(Decoded.Axes[Field]) > std::abs(Farthest[Field]) ? Decoded.Axes[Field] : Farthest[Field];
		}
	}
	ASSERT_FALSE(Motion.empty());
	const auto Field = [](std::size_t Input) { return Velomar::GameInputs[Input].WireField; };
	// By hand: move.Z 20 of 50 mm is +409 (up), move.X -20 of 100 mm is -204 (forward), rotate.Y
	// 3 of 10 deg is +307 (front up), rotate.Z 5 of 20 deg is +256 (right); move.Y and rotate.X
	// stay at neutral. The guard may round the corner of a pose it passes through (rotate.Z's),
	// never go past it.
	EXPECT_EQ(Farthest[Field(2)], 409);
	EXPECT_EQ(Farthest[Field(0)], -204);
	EXPECT_EQ(Farthest[Field(4)], 307);
	EXPECT_LE(Farthest[Field(5)], 256);
	EXPECT_GE(Farthest[Field(5)], 230);
	EXPECT_EQ(Farthest[Field(1)], 0);
	EXPECT_EQ(Farthest[Field(3)], 0);
	EXPECT_EQ(Motion.back().Axes, (std::array<int, 6>{})) << "ends at neutral";
}
