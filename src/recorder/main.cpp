#include "recorder/FRMMAIN.h"
#include "recorder/forms.h"

int main(int argc, char** argv) {
    using namespace ovalis::recorder;
    return ovalis::runProgram(argc, argv, programTitle(), programExeName(),
                              [](ovalis::Program& program) { forms(program).FRMMAIN().Show(); });
}
