#include "failure.h"

#include <cstdlib>
#include <exception>
#include <new>

namespace {

void* keptaside = nullptr;

// The new handler: frees what was set aside, so that the exception about to
// be thrown can be made, and lets the next failure throw.
void giveback()
{
    std::free(keptaside);
    keptaside = nullptr;
    std::set_new_handler(nullptr);
}

}  // namespace

bool setaside()
{
    keptaside = std::malloc(16384);
    if (keptaside == nullptr)
        return false;
    std::set_new_handler(giveback);
    return true;
}

void report(std::FILE* to)
{
    try {
        throw;  // the exception being handled, again, without a copy
    } catch (const failure& f) {
        std::fprintf(to, "%s\n", f.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(to, "%s\n", message::nomemory);
    } catch (const std::length_error&) {  // a buffer larger than any allocation
        std::fprintf(to, "%s\n", message::nomemory);
    } catch (const std::exception& x) {
        std::fprintf(to, "%s: %s\n", message::other, x.what());
    } catch (...) {
        std::fprintf(to, "%s: %s\n", message::other, message::unknown);
    }
}
