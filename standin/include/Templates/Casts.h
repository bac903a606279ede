// Cast: the object as a To when it is one, else null (null for null).
#pragma once

template <typename To, typename From>
To* Cast(From* Src)
{
	return dynamic_cast<To*>(Src);
}
