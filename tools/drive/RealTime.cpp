#include "RealTime.h"

#include <fmt/format.h>

#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstring>

namespace Velomar
{
	namespace
	{
		// Above ordinary real-time helpers, well below the kernel's own threads (50 and up).
		constexpr int FifoPriority = 20;
		// The kernel's default slack is 50 microseconds; a wake-up may come this much late.
		constexpr unsigned long TimerSlackNanoseconds = 1000;
	}

	std::string EnterRealTime()
	{
		std::string Problems;
		if (::prctl(PR_SET_TIMERSLACK, TimerSlackNanoseconds, 0, 0, 0) != 0)
		{
			Problems += fmt::format("the timer slack stays as it was ({}); ", std::strerror(errno));
		}
		// Pages faulted in later would stall a deadline: every page is kept in memory.
		if (::mlockall(MCL_CURRENT | MCL_FUTURE) != 0)
		{
			Problems += fmt::format("memory stays pageable ({}): raise the memlock limit (ulimit -l); ", std::strerror(errno));
		}
		const sched_param Priority{FifoPriority};
		if (::sched_setscheduler(0, SCHED_FIFO, &Priority) != 0)
		{
			Problems += fmt::format("SCHED_FIFO is not permitted ({}): run as root, give the program CAP_SYS_NICE "
									"(setcap cap_sys_nice+ep velomar-drive), or raise rtprio in /etc/security/limits.conf; ",
				std::strerror(errno));
		}
		return Problems.empty() ? Problems : Problems + "pacing goes on with normal scheduling";
	}
}
