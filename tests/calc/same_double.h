// Doubles compared bit for bit: the results feed filter designs and saved files.
#pragma once

#include <bit>
#include <cstdint>

#include <gtest/gtest.h>

#define EXPECT_SAME_DOUBLE(expected, actual)                                                       \
    EXPECT_EQ(std::bit_cast<std::uint64_t>(double(expected)),                                      \
              std::bit_cast<std::uint64_t>(double(actual)))                                        \
        << #actual << " = " << std::hexfloat << (actual) << ", expected " << (expected)
