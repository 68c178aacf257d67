// The bytes of a file read whole, such as a mapping list.
#pragma once

#include "bigalloc.h"

using text = bigvector<char>;
