// Whether the build is under AddressSanitizer, with g++ or clang++.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ADDRESSSANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESSSANITIZER 1
#endif
#endif
