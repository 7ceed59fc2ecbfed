#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

namespace olma::testing {

// The number values every hand-off writes under the product's key, in the order written.
inline constexpr std::pair<std::string_view, std::uint32_t> kExpectedProductNumbers[] = {
    {"Timeout_DSP_Audiom", 560},
    {"Timeout_DSP_SPR", 1600},
    {"Timeout_DSP_Std", 640000},
    {"Timeout_IP_Audiom", 350},
    {"Timeout_IP_SPR", 1000},
    {"Timeout_IP_Std", 400000},
    {"WS_Send_Wait_Aud", 0},
    {"WS_Send_Wait_Std", 0},
    {"Poll_Aud", 0},
    {"WS_Timeout_Status_Request", 500},
    {"WS_Send_Old_Version", 0},
};

}  // namespace olma::testing
