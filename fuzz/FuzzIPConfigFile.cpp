// The IP configuration file reader over arbitrary bytes, straight from memory.
#include "IPConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const VelomarSixAxis::FIPConfigValues Values = VelomarSixAxis::ParseIPConfig(Data, static_cast<int64>(Size));
	if (Values.RemoteIP.Len() > static_cast<int32>(Size))
	{
		__builtin_trap(); // the address text comes from the file's bytes
	}
	return 0;
}
