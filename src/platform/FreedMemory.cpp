#include "platform/FreedMemory.h"

#include <cstdlib>  // defines __GLIBC__ on a GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvat {

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace corvat
