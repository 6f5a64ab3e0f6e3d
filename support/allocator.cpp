/*
 * Sets glibc's fast-bin limit to zero, which turns off the small-block caches.
 */
#include "allocator.h"

#include <malloc.h>

void Tools::mergeFreedBlocksAtOnce()
{
    mallopt(M_MXFAST, 0);
}
