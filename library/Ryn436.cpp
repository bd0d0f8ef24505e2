// SPDX-License-Identifier: LGPL-2.1-or-later
// Ryn436: a module with no operations beyond the common ones.
#include <cstdint>

#include "IFRyn436.h"
#include "OpenModule.h"
#include "RynModel.h"

class CRyn436 final : public CRynModel<IFRyn436> {
public:
    using CRynModel::CRynModel;
};

extern "C" RYN_API IFRyn436* Ryn436Open(uint32_t index) {
    return OpenModule<CRyn436, IFRyn436>(index);
}
