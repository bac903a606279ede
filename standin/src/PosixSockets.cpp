// The stand-in's platform socket subsystem, on POSIX sockets.
#include "CoreGlobals.h"
#include "Interfaces/IPv4/IPv4Address.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "SocketSubsystem.h"
#include "Sockets.h"
#include "Misc/CString.h"
#include "StandIn/FatalError.h"
#include "StandIn/SocketSubsystemOverride.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>

namespace
{
	// Holds one IPv4 or IPv6 address and a port, both in network byte order. Family says how
	// RawAddress is read: 4 bytes for IPv4, 16 for IPv6.
	class FPosixInternetAddr final : public FInternetAddr
	{
	public:
		// Splits off a port, strips brackets, then lets a remaining colon choose IPv6. If parsing
		// fails, the earlier address, family and port all stay. A null text is treated as empty
		// and fails the same way.
		void SetIp(const TCHAR* InAddr, bool& bIsValid) override
		{
			bIsValid = false;
			std::u16string Text = InAddr ? std::u16string(InAddr) : std::u16string();
			std::u16string Port;
			// One colon is IPv4 with a port; IPv6 has a port only after "]:".
			const std::size_t First = Text.find(u':');
			const std::size_t Last = Text.rfind(u':');
			if (Text.find(u"]:") != std::u16string::npos || (First != std::u16string::npos && First == Last))
			{
				Port = Text.substr(Last + 1);
				Text.erase(Last);
			}
			if (!Text.empty() && Text.front() == u'[')
			{
				Text.erase(0, 1);
			}
			if (!Text.empty() && Text.back() == u']')
			{
				Text.pop_back();
			}
			const FString Address(static_cast<int32>(Text.size()), Text.c_str());
			const bool bIPv6 = Text.find(u':') != std::u16string::npos;
			// Sized for either family. An IPv4 parse fills the first 4 of the 16 zeroed bytes, so
			// the full copy below also clears what an earlier IPv6 address left behind.
			in6_addr Parsed{};
			if (::inet_pton(bIPv6 ? AF_INET6 : AF_INET, FTCHARToANSI(*Address).Get(), &Parsed) != 1)
			{
				UE_LOG(LogSockets, Warning, TEXT("Could not serialize %s"), *Address);
				return;
			}
			// The address only: the port stays unless the text names one.
			bIsValid = true;
			Family = bIPv6 ? AF_INET6 : AF_INET;
			std::memcpy(RawAddress, &Parsed, sizeof(RawAddress));
			if (!Port.empty())
			{
				const FString PortText(static_cast<int32>(Port.size()), Port.c_str());
				// Atoi gives 0 for text that has no leading number; the range check is left to
				// SetPort.
				SetPort(FCString::Atoi(*PortText));
			}
		}
		// Takes host byte order: 0x7F000001 is 127.0.0.1. The port is kept, and bytes past the
		// fourth are not read while Family is AF_INET.
		void SetIp(uint32 InAddr) override
		{
			Family = AF_INET;
			const uint32 Network = htonl(InAddr);
			std::memcpy(RawAddress, &Network, sizeof(Network));
		}
		// An IPv6 address has no IPv4 form here (the engine's gives one only for a v4-mapped address).
		void GetIp(uint32& OutAddr) const override
		{
			uint32 Network = 0;
			if (Family == AF_INET)
			{
				std::memcpy(&Network, RawAddress, sizeof(Network));
			}
			OutAddr = ntohl(Network);
		}
		void SetPort(int32 InPort) override
		{
			// Checked before the cast to 16 bits, which would turn 65536 into port 0.
			if (InPort < 0 || InPort > 65535)
			{
				StandIn::FatalError(FString::Printf(TEXT("Loss of data caused by narrowing conversion, In = %d"), InPort));
			}
			NetworkPort = htons(static_cast<uint16>(InPort));
		}
		int32 GetPort() const override { return ntohs(NetworkPort); }
		FString ToString(bool bAppendPort) const override
		{
			// INET6_ADDRSTRLEN covers the longest text of either family with its NUL; the zero
			// fill leaves an empty string if the conversion fails.
			char Text[INET6_ADDRSTRLEN] = {};
			::inet_ntop(Family, RawAddress, Text, sizeof(Text));
			FString Address(Text);
			if (!bAppendPort)
			{
				return Address;
			}
			// The brackets keep the port's colon apart from the address's own, as in "[::1]:7000",
			// a form that SetIp reads back.
			return (Family == AF_INET6 ? TEXT("[") + Address + TEXT("]") : Address) + FString::Printf(TEXT(":%d"), GetPort());
		}
		FName GetProtocolType() const override { return Family == AF_INET6 ? FNetworkProtocolTypes::IPv6 : FNetworkProtocolTypes::IPv4; }

	private:
		int Family = AF_INET;
		// Network byte order; the first four bytes hold an IPv4 address. Any address by default.
		uint8 RawAddress[16] = {};
		uint16 NetworkPort = 0;
	};

	sockaddr_in ToNative(const FInternetAddr& Addr)
	{
		uint32 Ip = 0;
		Addr.GetIp(Ip);
		sockaddr_in Native{};
		Native.sin_family = AF_INET;
		Native.sin_addr.s_addr = htonl(Ip);
		Native.sin_port = htons(static_cast<uint16>(Addr.GetPort()));
		return Native;
	}

	// Owns one descriptor, with -1 meaning closed. After Close the system calls get -1 and fail,
	// so the methods report failure through their usual return values.
	class FPosixSocket final : public FSocket
	{
	public:
		FPosixSocket(int InDescriptor, const FString& Description)
			: FSocket(ESocketType::SOCKTYPE_Datagram, Description, FNetworkProtocolTypes::IPv4)
			, Descriptor(InDescriptor)
		{
		}
		~FPosixSocket() override { Close(); }

		bool Close() override
		{
			// The destructor calls Close again after an explicit one; this check keeps that second
			// call from reaching the system.
			if (Descriptor < 0)
			{
				return false;
			}
			const bool bClosed = ::close(Descriptor) == 0;
			// Cleared even when close reports an error: the number may already be free and reused,
			// and a second close could then hit someone else's descriptor.
			Descriptor = -1;
			return bClosed;
		}
		bool Bind(const FInternetAddr& Addr) override
		{
			const sockaddr_in Native = ToNative(Addr);
			return ::bind(Descriptor, reinterpret_cast<const sockaddr*>(&Native), sizeof(Native)) == 0;
		}
		bool SendTo(const uint8* Data, int32 Count, int32& BytesSent, const FInternetAddr& Destination) override
		{
			// As the engine's: a destination of the other family is refused before any send.
			if (!(Destination.GetProtocolType() == GetProtocol()))
			{
				UE_LOG(LogSockets, Warning, TEXT("Destination protocol of '%s' does not match protocol: '%s' for address: '%s'"),
					*Destination.GetProtocolType().ToString(), *GetProtocol().ToString(), *Destination.ToString(true));
				return false;
			}
			const sockaddr_in Native = ToNative(Destination);
			// A zero or negative Count sends an empty datagram. MSG_NOSIGNAL asks for an error
			// return in place of a SIGPIPE signal.
			const ssize_t Sent = ::sendto(Descriptor, Data, Count > 0 ? static_cast<std::size_t>(Count) : 0, MSG_NOSIGNAL,
				reinterpret_cast<const sockaddr*>(&Native), sizeof(Native));
			// Becomes -1 when sendto fails; the protocol refusal above leaves BytesSent untouched.
			BytesSent = static_cast<int32>(Sent);
			return Sent >= 0;
		}
		bool RecvFrom(uint8* Data, int32 BufferSize, int32& BytesRead, FInternetAddr& Source, ESocketReceiveFlags::Type Flags) override
		{
			sockaddr_in From{};
			socklen_t FromLength = sizeof(From);
			// Peek leaves the datagram queued, so the next RecvFrom sees it again.
			const int NativeFlags = (Flags & ESocketReceiveFlags::Peek) ? MSG_PEEK : 0;
			const ssize_t Read = ::recvfrom(Descriptor, Data, BufferSize > 0 ? static_cast<std::size_t>(BufferSize) : 0, NativeFlags,
				reinterpret_cast<sockaddr*>(&From), &FromLength);
			// BytesRead is 0 both for an empty datagram and for a failure or nothing waiting; only
			// the return value tells them apart, true for the first.
			BytesRead = Read > 0 ? static_cast<int32>(Read) : 0;
			if (Read >= 0)
			{
				Source.SetIp(ntohl(From.sin_addr.s_addr));
				Source.SetPort(ntohs(From.sin_port));
			}
			return Read >= 0;
		}
		bool Wait(ESocketWaitConditions::Type Condition, FTimespan WaitTime) override
		{
			short Events = POLLIN | POLLOUT;
			if (Condition != ESocketWaitConditions::WaitForReadOrWrite)
			{
				Events = Condition == ESocketWaitConditions::WaitForRead ? POLLIN : POLLOUT;
			}
			pollfd Poll{Descriptor, Events, 0};
			const double Milliseconds = WaitTime.GetTotalMilliseconds();
			// poll takes a negative timeout as "wait forever", so zero and below become an
			// immediate check. Longer waits are capped at INT_MAX, and fractions are dropped: 1.9
			// ms waits 1 ms.
			const int Timeout = Milliseconds <= 0.0 ? 0 : Milliseconds >= INT_MAX ? INT_MAX : static_cast<int>(Milliseconds);
			// poll can also wake for error conditions that were not asked for; masking with Events
			// counts only the requested readiness.
			return ::poll(&Poll, 1, Timeout) > 0 && (Poll.revents & Events) != 0;
		}
		bool SetNonBlocking(bool bIsNonBlocking) override
		{
			// The current flags are read first so that only O_NONBLOCK changes and the others
			// survive.
			const int Flags = ::fcntl(Descriptor, F_GETFL, 0);
			return Flags >= 0 && ::fcntl(Descriptor, F_SETFL, bIsNonBlocking ? (Flags | O_NONBLOCK) : (Flags & ~O_NONBLOCK)) == 0;
		}
		bool SetBroadcast(bool bAllowBroadcast) override { return SetFlag(SOL_SOCKET, SO_BROADCAST, bAllowBroadcast); }
		bool SetReuseAddr(bool bAllowReuse) override { return SetFlag(SOL_SOCKET, SO_REUSEADDR, bAllowReuse); }
		bool SetRecvErr(bool bUseErrorQueue) override { return SetFlag(IPPROTO_IP, IP_RECVERR, bUseErrorQueue); }
		bool SetMulticastLoopback(bool bLoopback) override { return SetFlag(IPPROTO_IP, IP_MULTICAST_LOOP, bLoopback); }
		bool SetMulticastTtl(uint8 TimeToLive) override
		{
			const int Value = TimeToLive;
			return ::setsockopt(Descriptor, IPPROTO_IP, IP_MULTICAST_TTL, &Value, sizeof(Value)) == 0;
		}
		bool SetSendBufferSize(int32 Size, int32& NewSize) override { return SetBufferSize(SO_SNDBUF, Size, NewSize); }
		bool SetReceiveBufferSize(int32 Size, int32& NewSize) override { return SetBufferSize(SO_RCVBUF, Size, NewSize); }
		int32 GetPortNo() override
		{
			sockaddr_in Local{};
			socklen_t Length = sizeof(Local);
			// Asks the kernel, so after a bind to port 0 this gives the port it picked. A failed
			// query gives 0.
			return ::getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Local), &Length) == 0 ? ntohs(Local.sin_port) : 0;
		}

	private:
		bool SetFlag(int Level, int Option, bool bOn)
		{
			const int Value = bOn ? 1 : 0;
			return ::setsockopt(Descriptor, Level, Option, &Value, sizeof(Value)) == 0;
		}
		// Sets the size, then reads back what the kernel really uses, since it may adjust the
		// request: Linux doubles it, so 65536 can read back as 131072. NewSize is filled even if
		// the set failed, and left alone if the read failed.
		bool SetBufferSize(int Option, int32 Size, int32& NewSize)
		{
			const int Requested = Size;
			const bool bSet = ::setsockopt(Descriptor, SOL_SOCKET, Option, &Requested, sizeof(Requested)) == 0;
			int Granted = 0;
			socklen_t Length = sizeof(Granted);
			if (::getsockopt(Descriptor, SOL_SOCKET, Option, &Granted, &Length) == 0)
			{
				NewSize = Granted;
			}
			return bSet;
		}

		int Descriptor;
	};

	class FPosixSocketSubsystem final : public ISocketSubsystem
	{
	public:
		FSocket* CreateSocket(const FName& SocketType, const FString& SocketDescription, const FName& ProtocolName) override
		{
			// An unnamed protocol counts as IPv4; other socket types and protocols get null.
			if (!(SocketType == NAME_DGram) || !(ProtocolName == FNetworkProtocolTypes::IPv4 || ProtocolName.IsNone()))
			{
				UE_LOG(LogSockets, Warning, TEXT("The stand-in makes IPv4 datagram sockets only, not %s"), *SocketType.ToString());
				return nullptr;
			}
			const int Descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
			if (Descriptor < 0)
			{
				return nullptr;
			}
			return new FPosixSocket(Descriptor, SocketDescription);
		}
		// Deleting runs the socket's destructor, which closes a descriptor that is still open.
		void DestroySocket(FSocket* Socket) override { delete Socket; }
		TSharedRef<FInternetAddr> CreateInternetAddr() override { return MakeShared<FPosixInternetAddr>(); }
	};

	// bActive is separate from the pointer so that a null Subsystem can itself be an override,
	// making Get return null as if no subsystem existed.
	struct FSubsystemOverride
	{
		bool bActive = false;
		ISocketSubsystem* Subsystem = nullptr;
	};

	// The engine keeps its socket subsystems in a process-wide module registry; so does the stand-in.
	FSubsystemOverride& CurrentOverride()
	{
		static FSubsystemOverride Override;
		return Override;
	}
}

DEFINE_LOG_CATEGORY(LogSockets);

ISocketSubsystem* ISocketSubsystem::Get(const FName& SubsystemName)
{
	// An active override answers for every name, before the name is looked at.
	if (CurrentOverride().bActive)
	{
		return CurrentOverride().Subsystem;
	}
	const bool bPlatform = SubsystemName.IsNone() || SubsystemName == PLATFORM_SOCKETSUBSYSTEM;
	return bPlatform ? &StandIn::PlatformSocketSubsystem() : nullptr;
}

namespace StandIn
{
	ISocketSubsystem& PlatformSocketSubsystem()
	{
		static FPosixSocketSubsystem Subsystem;
		return Subsystem;
	}

	// Saves the override in force before installing its own, so scopes nest and must end in
	// reverse order. The override is shared by the whole process, not kept per thread.
	FScopedSocketSubsystem::FScopedSocketSubsystem(ISocketSubsystem* Subsystem)
		: bHadPrevious(CurrentOverride().bActive)
		, Previous(CurrentOverride().Subsystem)
	{
		CurrentOverride() = FSubsystemOverride{true, Subsystem};
	}

	FScopedSocketSubsystem::~FScopedSocketSubsystem()
	{
		CurrentOverride() = FSubsystemOverride{bHadPrevious, Previous};
	}
}
