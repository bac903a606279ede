// The exit codes of both tools, tabled in the README.
#pragma once

namespace Velomar::ExitCode
{
	inline constexpr int Done = 0;
	// The work did not happen: a call failed, a send failed, a write failed, the platform did not park.
	inline constexpr int WorkFailed = 1;
	// Bad input (an option, a script, a profile, a port in use): nothing was sent.
	inline constexpr int BadInput = 2;
	// A signal stopped the tool; the platform was eased to neutral first (128 + SIGINT).
	inline constexpr int Interrupted = 130;
}
