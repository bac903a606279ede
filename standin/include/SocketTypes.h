#pragma once

#include "HAL/Platform.h"

enum class ESocketType
{
	SOCKTYPE_Unknown,
	SOCKTYPE_Datagram,
	SOCKTYPE_Streaming,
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
		WaitAll = 0x100,
	};
}

enum ESocketErrors
{
	SE_NO_ERROR,
	SE_EINTR,
	SE_EBADF,
	SE_EACCES,
	SE_EFAULT,
	SE_EINVAL,
	SE_EMFILE,
	SE_EWOULDBLOCK,
	SE_EMSGSIZE,
	SE_EADDRINUSE,
	SE_EADDRNOTAVAIL,
	SE_ENETUNREACH,
	SE_ECONNREFUSED,
	SE_ENOBUFS,
	SE_EHOSTUNREACH,
	SE_EAFNOSUPPORT,
	SE_UDP_ERR_PORT_UNREACH,
	SE_OTHER,
};
