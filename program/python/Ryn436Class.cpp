// SPDX-License-Identifier: GPL-3.0-or-later
// ryn.Ryn436: a module with the common operations only.
#include "ModuleObject.h"

namespace rynpy {

void AddRyn436Class(py::module_& module) {
    ModelClassOf<TagOf(zentrim::ModelId::kRyn436)>(
        module, "Ryn436", "A Ryn436: the operations every module has, and no others.");
}

}  // namespace rynpy
