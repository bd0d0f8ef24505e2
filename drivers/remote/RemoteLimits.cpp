// SPDX-License-Identifier: LGPL-2.1-or-later
#include "RemoteLimits.h"

#include <grpc/grpc.h>
#include <malloc.h>

#include <cstdlib>
#include <mutex>

namespace ryn::remote {

void KeepFreedMemory() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::getenv("MALLOC_TRIM_THRESHOLD_") == nullptr &&
            std::getenv("MALLOC_MMAP_THRESHOLD_") == nullptr) {
            mallopt(M_TRIM_THRESHOLD, 64 << 20);
            mallopt(M_MMAP_THRESHOLD, 32 << 20);
        }
    });
}

grpc::ChannelArguments ClientChannelArguments() {
    grpc::ChannelArguments arguments;
    arguments.SetMaxReceiveMessageSize(kMaxMessageBytes);
    arguments.SetMaxSendMessageSize(kMaxMessageBytes);
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, kKeepAliveMs);
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, kKeepAliveTimeoutMs);
    arguments.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    arguments.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
    arguments.SetInt(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES, kStreamWindowBytes);
    arguments.SetInt(GRPC_ARG_HTTP2_MAX_FRAME_SIZE, kFrameBytes);
    // A call is never sent twice: a repeated write would reach the module twice, and the
    // machinery for it costs every call time.
    arguments.SetInt(GRPC_ARG_ENABLE_RETRIES, 0);
    // A server that comes back is found again at the next call, not after a long back-off.
    arguments.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 200);
    arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 1000);
    // Every process gets a connection of its own, so the server can tell processes apart.
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    return arguments;
}

}  // namespace ryn::remote
