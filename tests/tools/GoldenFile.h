// Output compared with a file under tests/golden. VELOMAR_UPDATE_GOLDEN=1 rewrites the file
// instead, for a change of output that is meant; the diff then shows it for review.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace TestSupport
{
	inline std::string ReadTextFile(const std::string& Path)
	{
		std::ifstream File(Path, std::ios::binary);
		std::stringstream Text;
		Text << File.rdbuf();
		return Text.str();
	}

	inline void ExpectMatchesGolden(const std::string& Name, const std::string& Actual)
	{
		const std::string Path = std::string(VELOMAR_GOLDEN_DIR) + "/" + Name;
		if (std::getenv("VELOMAR_UPDATE_GOLDEN") != nullptr)
		{
			std::ofstream(Path, std::ios::binary | std::ios::trunc) << Actual;
			return;
		}
		EXPECT_EQ(Actual, ReadTextFile(Path)) << "differs from " << Path << " (VELOMAR_UPDATE_GOLDEN=1 rewrites it)";
	}
}
