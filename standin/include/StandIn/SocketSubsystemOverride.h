// Stand-in only: lets a test put another socket subsystem (a fault-injecting one,
// or none at all) behind ISocketSubsystem::Get while it lives.
#pragma once

class ISocketSubsystem;

namespace StandIn
{
	// The POSIX subsystem that Get returns when nothing overrides it.
	ISocketSubsystem& PlatformSocketSubsystem();

	class FScopedSocketSubsystem
	{
	public:
		// Subsystem may be null: Get then finds no subsystem at all.
		explicit FScopedSocketSubsystem(ISocketSubsystem* Subsystem);
		~FScopedSocketSubsystem();
		FScopedSocketSubsystem(const FScopedSocketSubsystem&) = delete;
		FScopedSocketSubsystem& operator=(const FScopedSocketSubsystem&) = delete;

	private:
		bool bHadPrevious;
		ISocketSubsystem* Previous;
	};
}
