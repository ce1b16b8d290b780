#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace test {

// While it lives, the modes of files and folders hold for this process even when it runs as root.
class WithoutOverridingModes {
public:
    WithoutOverridingModes() { setOverrides(false); }
    ~WithoutOverridingModes() { setOverrides(true); }
    WithoutOverridingModes(const WithoutOverridingModes&) = delete;
    WithoutOverridingModes& operator=(const WithoutOverridingModes&) = delete;

private:
    static void setOverrides(bool on) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
        ASSERT_EQ(::syscall(SYS_capget, &header, data.data()), 0);
        for (const unsigned capability : {unsigned{CAP_DAC_OVERRIDE}, unsigned{CAP_DAC_READ_SEARCH}}) {
            const std::uint32_t bit = 1U << (capability % 32);
            std::uint32_t& effective = data[capability / 32].effective;
            effective = on ? effective | (data[capability / 32].permitted & bit) : effective & ~bit;
        }
        ASSERT_EQ(::syscall(SYS_capset, &header, data.data()), 0);
    }
};

} // namespace test
