// Runs a fuzz target's entry point once on each file given (or each file in each folder
// given), without libFuzzer: the seed corpus and the kept regression inputs then replay in
// every ordinary build's tests. A failing input traps, which fails the test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace
{
	void Replay(const std::filesystem::path& File)
	{
		std::ifstream Input(File, std::ios::binary);
		const std::vector<char> Bytes{std::istreambuf_iterator<char>(Input), std::istreambuf_iterator<char>()};
		LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
	}
}

int main(int Argc, char** Argv)
{
	int Count = 0;
	for (int Index = 1; Index < Argc; ++Index)
	{
		const std::filesystem::path Path = Argv[Index];
		if (std::filesystem::is_directory(Path))
		{
			for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Path))
			{
				Replay(Entry.path());
				++Count;
			}
		}
		else if (std::filesystem::exists(Path))
		{
			Replay(Path);
			++Count;
		}
	}
	std::printf("replayed %d inputs\n", Count);
	return 0;
}
