// The limits set on UAxisCommand for one test, and those before it back afterwards.
#pragma once

#include "AxisCommand.h"

namespace TestSupport
{
	class FScopedLimits
	{
	public:
		FScopedLimits(const FVector& Position, const FVector& Rotation)
			: Before{UAxisCommand::GetPositionLimit(), UAxisCommand::GetRotationLimit()}
		{
			UAxisCommand::SetPositionLimit(Position);
			UAxisCommand::SetRotationLimit(Rotation);
		}
		~FScopedLimits()
		{
			UAxisCommand::SetPositionLimit(Before[0]);
			UAxisCommand::SetRotationLimit(Before[1]);
		}
		FScopedLimits(const FScopedLimits&) = delete;
		FScopedLimits& operator=(const FScopedLimits&) = delete;

	private:
		FVector Before[2];
	};
}
