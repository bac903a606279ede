/*
 * Answers with the project directory that was set, or else the process's current directory, read
 * afresh at each call.
 */
#include "Misc/Paths.h"
#include "Containers/StringConv.h"
#include "StandIn/ProjectDir.h"

#include <filesystem>
#include <system_error>

namespace
{
	FString& ProjectDirOverride()
	{
		static FString Directory;
		return Directory;
	}

	FString WithFinalSlash(FString Directory)
	{
		if (Directory.IsEmpty() || Directory[Directory.Len() - 1] != TEXT('/'))
		{
			Directory.AppendChar(TEXT('/'));
		}
		return Directory;
	}
}

FString FPaths::ProjectDir()
{
	if (!ProjectDirOverride().IsEmpty())
	{
		return ProjectDirOverride();
	}
	// With an error code, current_path reports failure instead of throwing; the answer is then
	// "./".
	std::error_code Error;
	const std::string Current = std::filesystem::current_path(Error).string();
	return WithFinalSlash(Error ? FString(TEXT(".")) : FString(UTF8_TO_TCHAR(Current.c_str())));
}

namespace StandIn
{
	void SetProjectDir(const FString& Directory)
	{
		// An empty text must stay empty: WithFinalSlash would make it "/", which would count as an
		// override.
		ProjectDirOverride() = Directory.IsEmpty() ? FString() : WithFinalSlash(Directory);
	}
}
