// The encoder over arbitrary doubles and limits: every motion command is 36 bytes
// of the wire grammar, as the monitor's independent decoder reads it.
#include "PlatformCommand.h"
#include "WireDecoder.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	double Values[12] = {};
	std::memcpy(Values, Data, Size < sizeof(Values) ? Size : sizeof(Values));
	const VelomarSixAxis::FMotionCommand Command = VelomarSixAxis::BuildMotionCommand(FVector(Values[0], Values[1], Values[2]), FVector(Values[3], Values[4], Values[5]),
		FVector(Values[6], Values[7], Values[8]), FVector(Values[9], Values[10], Values[11]));
	if (Velomar::DecodeDatagram(std::span(Command.Bytes)).Kind != Velomar::EDatagramKind::Motion)
	{
		__builtin_trap();
	}
	return 0;
}
