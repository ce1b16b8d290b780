#pragma once

#include "tests/support/Frames.h"

// The three bodies with which a controller answers a search. The run information is all zero.
namespace test {

enum class SearchLayout { base, compact, full };

// Where the run information starts in the body.
constexpr std::size_t runInfoAt(SearchLayout layout) {
    return layout == SearchLayout::base ? 116 : 192;
}

Frame searchBody(SearchLayout layout);

// The full layout for a controller of that storage type and right mode that says whether it uses its FLASH right
// buckets, with a run information of that size.
Frame storeDescription(int storageType, std::uint8_t rightMode = 2, bool usesBuckets = true,
                       std::size_t runInfoSize = 960);

// Sets the check bytes again after a change to the block.
void sealBlock(Frame& body, SearchLayout layout);

} // namespace test
