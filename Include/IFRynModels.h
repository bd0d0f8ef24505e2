// SPDX-License-Identifier: LGPL-2.1-or-later
// Every model interface, for callers that bind them all.
#pragma once

#include "IFRyn412.h"
#include "IFRyn427.h"
#include "IFRyn436.h"
#include "IFRyn448.h"
#include "IFRyn455.h"
#include "IFRyn463.h"
#include "IFRyn479.h"
#include "IFRyn586.h"
