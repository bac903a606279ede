// ZarnUDPSender_SendStr's conversion over arbitrary UTF-16: one byte per unit before the
// first NUL, '?' for everything above 127, sent to a receiver on 127.0.0.1.
#include "StandIn/LogOutput.h"
#include "UDPSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace
{
	struct FReceiver
	{
		int Socket = ::socket(AF_INET, SOCK_DGRAM, 0);
		int32 Port = 0;

		FReceiver()
		{
			// The port stays 0 here, so the kernel picks one, and the sender is then started
			// towards it.
			sockaddr_in Address{};
			Address.sin_family = AF_INET;
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			socklen_t Length = sizeof(Address);
			::bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address));
			::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length);
			Port = ntohs(Address.sin_port);
			UUDPSender::StartUDPSender(TEXT("fuzz"), TEXT(""), TEXT("127.0.0.1"), Port);
		}
	};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	// Constructed before the receiver, whose constructor starts the sender, so the log handler is
	// already in place then.
	static const StandIn::FScopedLogOutput Quiet([](const StandIn::FLogLine&) {});
	static FReceiver Receiver;
	// An odd last byte is dropped: 5 bytes make 2 units.
	std::vector<TCHAR> Units(Size / 2);
	for (size_t Index = 0; Index < Units.size(); ++Index)
	{
		// Low byte first: 0x41 0x00 becomes 'A'.
		Units[Index] = static_cast<TCHAR>(Data[2 * Index] | (Data[2 * Index + 1] << 8));
	}
	const FString Text(static_cast<int32>(Units.size()), Units.data());
	size_t Expected = 0;
	while (Expected < Units.size() && Units[Expected] != 0)
	{
		++Expected;
	}
	const bool bSent = UUDPSender::ZarnUDPSender_SendStr(Text);
	// Text that is empty or begins with NUL has nothing to send, and the call must then return
	// false.
	if (bSent != (Expected > 0))
	{
		__builtin_trap();
	}
	if (bSent)
	{
		uint8_t Buffer[65536];
		// Taking each datagram before the next input keeps the queue to one, so the bytes compared
		// belong to this text.
		const ssize_t Read = ::recv(Receiver.Socket, Buffer, sizeof(Buffer), 0);
		if (Read != static_cast<ssize_t>(Expected))
		{
			__builtin_trap();
		}
		for (size_t Index = 0; Index < Expected; ++Index)
		{
			if (Buffer[Index] != (Units[Index] < 128 ? Units[Index] : '?'))
			{
				__builtin_trap();
			}
		}
	}
	return 0;
}
