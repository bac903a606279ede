#pragma once

#include "TestSupport.h"
#include "UDPSender.h"

#include <gtest/gtest.h>

namespace TestSupport
{
	// A sender test: messages and log lines captured, a loopback receiver, an empty
	// project directory, and the sender closed again afterwards.
	class FSenderTest : public ::testing::Test
	{
	protected:
		void TearDown() override { UUDPSender::CloseUDPSender(); }

		// Starts the sender towards Receiver and forgets the start's own messages.
		void StartTowardsReceiver()
		{
			ASSERT_TRUE(UUDPSender::StartUDPSender(TEXT("Test"), TEXT(""), TEXT("127.0.0.1"), Receiver.Port()));
			Screen.Clear();
			Log.Clear();
		}

		FScopedProjectDir Project;
		FScreenCapture Screen;
		FLogCapture Log;
		FLoopbackReceiver Receiver;
	};
}
