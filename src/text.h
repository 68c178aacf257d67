// The bytes of a file read whole, such as a mapping list.
#pragma once

#include "memory.h"

using text = bigarray<char>;
