#ifndef VZ_ALLOCATOR_H
#define VZ_ALLOCATOR_H

namespace Tools {

// Makes the allocator merge small blocks as they are freed instead of
// caching them; call once, first thing in main(), before any thread starts.
// kzmsgui's full trace frees the rows of thousands of messages at once each
// time it trims; with the small-block caches on, each such burst ends in a
// sweep over all the freed blocks that costs as much as the trace view
// itself (bench_trace, rows (2) and (4), which run with the same setting).
void mergeFreedBlocksAtOnce();

} // namespace Tools

#endif
