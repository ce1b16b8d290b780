#pragma once

#include "host/ThreadPool.h"

#include <functional>

namespace test {

// A background job that runs the function it is given.
class FunctionJob : public host::TQRunnableEx {
public:
    explicit FunctionJob(std::function<void()> work) : work{std::move(work)} {}
    int run() override {
        work();
        return 0;
    }

private:
    std::function<void()> work;
};

} // namespace test
