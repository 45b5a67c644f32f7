// A program of the suite's making in all but its windows: runProgram with a
// close path the test chooses, so the end requests can be tried against a
// close that is slow or never returns. Says "closes" when its close path
// begins and "closed" when it is done, on standard output.
//
//   end_request_probe slow <ms> <declared ms>   the close path holds the window's thread <ms>
//   end_request_probe stuck <declared ms>       the close path blocks in a read nobody answers
#include "platform/program.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const bool stuck = argc == 3 && std::strcmp(argv[1], "stuck") == 0;
    if (!stuck && !(argc == 4 && std::strcmp(argv[1], "slow") == 0)) return 2;
    const int holdMs = stuck ? 0 : std::atoi(argv[2]);
    const int declaredMs = std::atoi(argv[argc - 1]);
    return ovalis::runProgram(argc, argv, QStringLiteral("probe"), QStringLiteral("probe"),
                              [=](ovalis::Program& program) {
                                  program.setEndRequestPath(
                                      {{},
                                       [=] {
                                           say("closes");
                                           if (stuck) {
                                               // A pipe whose writing end this process holds and
                                               // never writes: the read never returns.
                                               int ends[2];
                                               char byte = 0;
                                               if (::pipe(ends) == 0) {
                                                   [[maybe_unused]] const ssize_t n = ::read(ends[0], &byte, 1);
                                               }
                                           }
                                           QThread::msleep(holdMs);
                                           say("closed");
                                           QCoreApplication::exit(0);
                                       },
                                       std::chrono::milliseconds(declaredMs)});
                                  say("started");
                              });
}
