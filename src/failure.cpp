#include "failure.h"

#include <cstdlib>
#include <exception>
#include <new>

namespace {

void* reserve = nullptr;

// The new handler: frees the reserve, so that the exception about to be
// thrown can be made, and lets the next failure throw.
void giveback()
{
    std::free(reserve);
    reserve = nullptr;
    std::set_new_handler(nullptr);
}

}  // namespace

bool setaside()
{
    reserve = std::malloc(16384);
    if (reserve == nullptr)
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
        std::fputs(nomemory, to);
    } catch (const std::length_error&) {  // a buffer larger than any allocation
        std::fputs(nomemory, to);
    } catch (const std::exception& x) {
        std::fprintf(to, "Cant annotate: %s\n", x.what());
    } catch (...) {
        std::fputs("Cant annotate: unknown failure\n", to);
    }
}
