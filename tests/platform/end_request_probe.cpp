// A program of the suite's making in all but its windows: runProgram with a
// close path the test chooses, so the end requests can be tried against a
// close that is slow or never returns. Says "closes" when its close path
// begins and "closed" when it is done, on standard output.
//
//   end_request_probe slow <ms> <declared ms> [<end ms>]   the close path holds the window's thread <ms>;
//                                                         the process's own end takes <end ms> more,
//                                                         after it says "ending"
//   end_request_probe stuck <declared ms>                 the close path blocks in a read nobody answers
//   end_request_probe done <end ms>                       the run ends by itself once started, as when
//                                                         the user closes the program; its own end takes
//                                                         <end ms>, after it says "ending"
//   end_request_probe children <folder>                   starts two programs as the suite does, one
//                                                         detached and one watched, each copying its own
//                                                         status (its blocked signals) into <folder>; says
//                                                         "children" once the watched one has ended
//                                                         (each copy's status also shows the signals it
//                                                         ignores)
#include "platform/program.h"
#include "platform/shell.h"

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
    const bool children = argc == 3 && std::strcmp(argv[1], "children") == 0;
    const bool done = argc == 3 && std::strcmp(argv[1], "done") == 0;
    const bool slow = (argc == 4 || argc == 5) && std::strcmp(argv[1], "slow") == 0;
    if (!stuck && !children && !done && !slow) return 2;
    const int holdMs = slow ? std::atoi(argv[2]) : 0;
    const int declaredMs = slow ? std::atoi(argv[3]) : stuck ? std::atoi(argv[2]) : 0;
    const int endMs = slow && argc == 5 ? std::atoi(argv[4]) : done ? std::atoi(argv[2]) : 0;
    const QString folder = children ? QString::fromLocal8Bit(argv[2]) : QString();
    // What a program does after its run (the last settings written, the libraries' own ends), made long.
    struct SlowEnd {
        int ms;
        ~SlowEnd() {
            say("ending");
            QThread::msleep(ms);
        }
    } const end{endMs};
    return ovalis::runProgram(
        argc, argv, QStringLiteral("probe"), QStringLiteral("probe"), [=](ovalis::Program& program) {
            program.setEndRequestPath({{},
                                       [=] {
                                           say("closes");
                                           if (stuck) {
                                               // A pipe whose writing end this process
                                               // holds and never writes: the read never
                                               // returns.
                                               int ends[2];
                                               char byte = 0;
                                               if (::pipe(ends) == 0) {
                                                   [[maybe_unused]] const ssize_t n =
                                                       ::read(ends[0], &byte, 1);
                                               }
                                           }
                                           QThread::msleep(holdMs);
                                           say("closed");
                                           QCoreApplication::exit(0);
                                       },
                                       std::chrono::milliseconds(declaredMs)});
            say("started");
            if (done) QCoreApplication::exit(0);
            if (children) {
                const QString status = QStringLiteral("/proc/self/status");
                program.shell().startProgram(QStringLiteral("cp"),
                                             {status, folder + QStringLiteral("/detached")});
                program.shell().startProgramWatched(QStringLiteral("cp"),
                                                    {status, folder + QStringLiteral("/watched")},
                                                    [](int) { say("children"); });
            }
        });
}
