#include "export/programs.h"

int main(int argc, char** argv) {
    return quendle::exporter::runFrame(quendle::exporter::kSandrick, argc, argv);
}
