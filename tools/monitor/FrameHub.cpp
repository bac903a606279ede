#include "FrameHub.h"

namespace Velomar
{
	void FFrameHub::Publish(std::string NewFrame)
	{
		// Made and let go outside the lock: the receiver waits for no stream's copy.
		FFrame Made = std::make_shared<const std::string>(std::move(NewFrame));
		{
			const std::lock_guard Lock(Mutex);
			Frame.swap(Made);
			++Number;
		}
	}

	FFrameHub::FFrame FFrameHub::Newer(std::uint64_t& Seen) const
	{
		const std::lock_guard Lock(Mutex);
		if (Number == Seen)
		{
			return nullptr;
		}
		Seen = Number;
		return Frame;
	}
}
