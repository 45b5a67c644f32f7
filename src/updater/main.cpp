#include "updater/Form3.h"
#include "updater/forms.h"

int main(int argc, char** argv) {
    using namespace ovalis::updater;
    return ovalis::runProgram(argc, argv, programTitle(), programExeName(),
                              [](ovalis::Program& program) { forms(program).Form3().Show(); });
}
