// The IP configuration file reader over arbitrary bytes.
#include "IPConfigFile.h"
#include "StandIn/ProjectDir.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	static const std::filesystem::path Root = [] {
		const std::filesystem::path Path = std::filesystem::temp_directory_path() / ("velomar-fuzz-" + std::to_string(::getpid()));
		std::filesystem::create_directories(Path / "Content");
		StandIn::SetProjectDir(FString(Path.string().c_str()));
		return Path;
	}();
	std::ofstream(Root / "Content" / "UDP.txt", std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
	const VelomarSixAxis::FIPConfigValues Values = VelomarSixAxis::ReadIPConfig(TEXT("UDP.txt"));
	if (Values.RemoteIP.Len() > static_cast<int32>(Size))
	{
		__builtin_trap(); // the address text comes from the file's bytes
	}
	return 0;
}
