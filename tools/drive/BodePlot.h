// The objective motion cueing test as a picture: each test's gain (log) and phase against log
// frequency, one trace per configuration, hollow markers where the guard held the cue back,
// and a strip of every test's figures at 1 rad/s. Each panel carries its scale (data-*), so
// that its points can be read back.
#pragma once

#include "Omct.h"

#include <string>
#include <vector>

namespace Velomar
{
	struct FBodeTrace
	{
		std::string Name;
		std::vector<FOmctRow> Rows;
	};

	// Traces' rows in OmctTests' order, as RunOmct gives them.
	std::string BodeSvg(const std::vector<FBodeTrace>& Traces, const std::string& Title);
}
