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

// Sets the check bytes again after a change to the block.
void sealBlock(Frame& body, SearchLayout layout);

} // namespace test
