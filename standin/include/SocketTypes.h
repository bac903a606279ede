/*
 * Supplies the constants that sockets take: their type, wait conditions and receive flags.
 */
#pragma once

#include "HAL/Platform.h"

enum class ESocketType
{
	SOCKTYPE_Unknown,
	SOCKTYPE_Datagram,
};

namespace ESocketWaitConditions
{
	enum Type
	{
		WaitForRead,
		WaitForWrite,
		WaitForReadOrWrite,
	};
}

namespace ESocketReceiveFlags
{
	enum Type
	{
		None = 0,
		Peek = 2,
	};
}
