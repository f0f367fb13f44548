#include "LayerCheck.h"

#include <iostream>

// Checks the layer rule over a source folder: prints each include or link
// that goes up the module order and exits 1 if there is any.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: velmora-layercheck <source folder>\n";
        return 2;
    }
    const layers::Report report = layers::CheckLayers(argv[1]);
    if (!report.error.empty()) {
        std::cerr << report.error << "\n";
        return 2;
    }
    for (const layers::Violation& v : report.violations)
        std::cout << layers::FormatViolation(v) << "\n";
    if (!report.violations.empty()) {
        std::cout << report.violations.size() << " include(s) or link(s) go up the order in CMakeLists.txt\n";
        return 1;
    }
    std::cout << "Every include and link follows the module order (" << report.order.size() << " modules)\n";
    return 0;
}
