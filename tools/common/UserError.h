// The failure a user can mend, which both tools report with ExitCode::BadInput.
#pragma once

#include <stdexcept>

namespace Velomar
{
	// The message says what was wrong and what to do.
	class FUserError : public std::runtime_error
	{
	public:
		using std::runtime_error::runtime_error;
	};
}
