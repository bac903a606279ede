// The latest frame for the browsers. The receiver hands over each frame and goes on at once;
// each stream takes the newest when it is ready for one, so a slow browser misses frames,
// never datagrams, and holds no more than the one frame it is sending.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Velomar
{
	class FFrameHub
	{
	public:
		using FFrame = std::shared_ptr<const std::string>;

		void Publish(std::string Frame);
		// The newest frame after the one numbered Seen (updating Seen), or nothing when none is newer.
		FFrame Newer(std::uint64_t& Seen) const;

	private:
		mutable std::mutex Mutex;
		FFrame Frame;			 // guarded by Mutex
		std::uint64_t Number = 0; // guarded by Mutex
	};
}
