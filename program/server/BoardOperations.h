// SPDX-License-Identifier: GPL-3.0-or-later
// One client's board operation run on the driver beside the boards, for whichever call carried
// it: the session's boards, transfers and driver buffers looked up and checked, the bytes of a
// read left in a buffer kept for the next, and every failure turned into the record that goes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "RynExc.h"
#include "RynRemote.pb.h"
#include "Session.h"

namespace rynserver {

// Where a read left its bytes: a buffer of the session's (owned, for GiveBack afterwards) or the
// buffer of the transfer it read into.
struct ReadResult {
    const uint8_t* data = nullptr;
    uint32_t bytes = 0;
    std::unique_ptr<uint8_t[]> owned;
    size_t ownedBytes = 0;
};

// Runs the operation: a write's bytes are `written`, a read's are left in `read`. A failure,
// whatever it was, goes back as the reply's error record.
void RunOperation(Session& session, const ryn::remote::Call& call, const std::string& written,
                  ReadResult& read, ryn::remote::Reply& reply);

// Keeps a buffer for the session's next read or transfer, up to a size.
void GiveBack(Session& session, std::unique_ptr<uint8_t[]> buffer, size_t bytes);

// Cancels every link of the session's boards, for its end; failures have nobody to go to.
void CancelEverything(Session& session);

void Fill(ryn::remote::Error& error, const RYNExc& record);

}  // namespace rynserver
