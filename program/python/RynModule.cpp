// SPDX-License-Identifier: GPL-3.0-or-later
// The Python module ryn: boards, modules and captures from Python, over the same session, flows
// and page defaults as Zentrim and ryn.
#include "Errors.h"
#include "ModuleObject.h"

PYBIND11_MODULE(ryn, module) {
    module.doc() = R"(Boards, modules and captures of the FPGA converter modules.

    with ryn.open("Ryn412") as adc:
        adc.configure(channels="AB")
        a, b = adc.capture(bytes=65536)
    figures = ryn.analyse(a)
)";
    rynpy::AddErrors(module);
    rynpy::AddBoards(module);
    rynpy::AddModuleClass(module);
#define RYN_ADD_MODEL_CLASS(name, ...) rynpy::Add##name##Class(module);
    RYN_MODEL_ROWS(RYN_ADD_MODEL_CLASS)
#undef RYN_ADD_MODEL_CLASS
    rynpy::AddRyn586Class(module);
    rynpy::AddOpen(module);
    rynpy::AddAnalyse(module);
}
