/*
 * Resets the transfer flags and the inter-packet pause to idle.
 */
#include "net/net_state.h"

namespace olma {

void SetIdleTransferState(NetState& net) {
  net.data_arrived = false;
  net.transfer_done = false;
  net.inter_packet_pause_ms = 0;
}

}  // namespace olma
