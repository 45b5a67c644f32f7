#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programinfo.h"

int main(int argc, char** argv) {
    return ovalis::runProgram(argc, argv, ovalis::mainProgramTitle(), ovalis::mainProgramExeName(),
                              [](ovalis::Program& program) { ovalis::forms(program).frmmain().Show(); });
}
