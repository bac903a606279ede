// Stand-in only: a GEngine whose on-screen messages go to Handler, installed while it lives;
// the previous GEngine (often none) is restored after.
#pragma once

#include "Engine/Engine.h"

namespace StandIn
{
	class FScopedEngine
	{
	public:
		explicit FScopedEngine(UEngine::FScreenMessageHandler Handler);
		~FScopedEngine();
		FScopedEngine(const FScopedEngine&) = delete;
		FScopedEngine& operator=(const FScopedEngine&) = delete;

	private:
		UEngine Engine;
		UEngine* Previous;
	};
}
