// The demo: a trial receiver on 127.0.0.1 stands in for the platform's controller, the
// plug-in's functions drive each axis in turn and then the brake, and what the game
// asked for is shown beside what the receiver decoded, ending with one verdict.
#pragma once

#include <atomic>
#include <ostream>

namespace Velomar
{
	// 0 when everything arrived as asked, 1 otherwise; 130, with no verdict, when Stop turns true.
	int RunDemo(std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop);
}
