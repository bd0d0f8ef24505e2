// SPDX-License-Identifier: LGPL-2.1-or-later
// What the network driver and ryn-server agree on beyond the messages: message sizes and the
// keep-alive that finds a connection gone.
#pragma once

#include <grpcpp/support/channel_arguments.h>

#include <cstddef>

namespace ryn::remote {

// Data moves in blocks well below the largest message either side accepts. Blocks of a megabyte
// cost the client less than half the processor time of 64 KiB ones per byte; their buffers would
// be fresh pages at every message but for KeepFreedMemory below.
inline constexpr int kMaxMessageBytes = 4 << 20;
inline constexpr size_t kBlockBytes = 1 << 20;

// A ping every second, answered within two: a connection that has gone ends every call blocked
// on it within five seconds of its last sign of life.
inline constexpr int kKeepAliveMs = 1000;
inline constexpr int kKeepAliveTimeoutMs = 2000;

// Flow control and framing sized for blocks of data, not for small messages: every read is a
// stream of its own, and one that starts with gRPC's small default window crawls.
inline constexpr int kStreamWindowBytes = 16 << 20;
inline constexpr int kFrameBytes = 1 << 20;

// gRPC allocates and frees each message's buffers on its own threads, and the C library gives the
// top of such a thread's heap back to the system at nearly every free; every block then costs its
// page faults again, which on a virtual machine takes most of a capture's time. Keeps freed memory
// (up to tens of megabytes) for the next blocks instead. Leaves alone what the user tuned through
// MALLOC_TRIM_THRESHOLD_ or MALLOC_MMAP_THRESHOLD_.
void KeepFreedMemory();

// Channel arguments of the driver's connection to the server.
grpc::ChannelArguments ClientChannelArguments();

}  // namespace ryn::remote
