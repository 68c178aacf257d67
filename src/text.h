// The bytes of files read whole: the mapping lists, one after the other.
#pragma once

#include "memory.h"

using text = bigarray<char>;
