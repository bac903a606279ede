// The monitor's decoder over arbitrary datagrams: a motion command it accepts is 36 bytes
// of the grammar, and its values lie within full scale.
#include "WireDecoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const Velomar::FDecodedDatagram Decoded = Velomar::DecodeDatagram(std::span(Data, Size));
	if (Decoded.Kind == Velomar::EDatagramKind::Motion)
	{
		for (const int Value : Decoded.Axes)
		{
			if (Size != 36 || Value < -1024 || Value > 1024)
			{
				__builtin_trap();
			}
		}
	}
	if (Decoded.Kind == Velomar::EDatagramKind::Malformed && Decoded.Reason.empty())
	{
		__builtin_trap();
	}
	return 0;
}
