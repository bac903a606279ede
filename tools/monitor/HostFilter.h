// Which names the browser view answers to. A page of another site can point a name of its own
// at this machine (DNS rebinding); an address written out cannot be pointed elsewhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velomar
{
	class FHostFilter
	{
	public:
		explicit FHostFilter(std::vector<std::string> AllowedHosts = {}) : Allowed(std::move(AllowedHosts)) {}

		// Whether a request with this Host header (none: a client too old to send one) is
		// answered: an address, localhost, or one of the allowed names, with any port.
		bool Allows(const std::optional<std::string_view>& Host) const;

		// The name of a Host header without its port: "[::1]:8080" is "[::1]".
		static std::string_view NameOf(std::string_view Host);

	private:
		std::vector<std::string> Allowed;
	};
}
