// Echoing what a user typed back in a message: cut to a readable length, with bytes that a
// terminal would act on (control characters, escapes) shown as \xNN.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Velomar
{
	std::string Printable(std::string_view Text, std::size_t MaxBytes = 60);
}
