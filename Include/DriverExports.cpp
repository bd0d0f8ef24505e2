// SPDX-License-Identifier: LGPL-2.1-or-later
#include "DriverExports.h"

#include <cstdio>

// Prints "<libraryName>: <reason>" on standard error, using the platform's last load-failure text,
// then flushes the stream.
void ReportLoadFailure(const char* libraryName) {
    std::fprintf(stderr, "%s: %s\n", libraryName, ryn::platform::LastLoadFailure().c_str());
    std::fflush(stderr);
}
