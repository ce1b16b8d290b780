// A stand-in for the vendor's photo library, in our own photo format.
#include "tests/support/FakeWlt.h"

extern "C" [[gnu::visibility("default")]] int GetBmp(const char* wltPath, int /*mode*/) {
    const auto bitmap = test::fakeWlt::bitmapOf(test::fakeWlt::readAll(wltPath));
    if (!bitmap)
        return 0;
    std::ofstream{test::fakeWlt::bitmapPathOf(wltPath), std::ios::binary} << *bitmap;
    return 1;
}
