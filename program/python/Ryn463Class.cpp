// SPDX-License-Identifier: GPL-3.0-or-later
// ryn.Ryn463: a module with the common operations only.
#include "ModuleObject.h"

namespace rynpy {

void AddRyn463Class(py::module_& module) {
    ModelClassOf<TagOf(zentrim::ModelId::kRyn463)>(
        module, "Ryn463", "A Ryn463: the operations every module has, and no others.");
}

}  // namespace rynpy
