// SPDX-License-Identifier: LGPL-2.1-or-later
// The carrier driver libraries, started on demand by every open and stopped by every close.
#pragma once

#include "RynDrvLoad.h"
#include "RynDrvUsbLoad.h"

extern CRynDrvLoad* g_pDrvLoad;
extern CRynDrvUsbLoad* g_pDrvUsbLoad;

void OpenDrivers();
void CloseDrivers();
