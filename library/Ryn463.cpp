// SPDX-License-Identifier: LGPL-2.1-or-later
// Ryn463: a module with no operations beyond the common ones.
#include <cstdint>

#include "IFRyn463.h"
#include "OpenModule.h"
#include "RynModel.h"

class CRyn463 final : public CRynModel<IFRyn463> {
public:
    using CRynModel::CRynModel;
};

extern "C" RYN_API IFRyn463* Ryn463Open(uint32_t index) {
    return OpenModule<CRyn463, IFRyn463>(index);
}
