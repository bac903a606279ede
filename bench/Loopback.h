// 127.0.0.1 at a port, for the benchmark programs' own sockets.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>

inline sockaddr_in Loopback(std::uint16_t Port)
{
	sockaddr_in Address{};
	Address.sin_family = AF_INET;
	Address.sin_port = htons(Port);
	Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	return Address;
}
