#pragma once
// What every fuzz target shares. A target is one source file that defines
// the two functions below, plus one line in tests/fuzz/CMakeLists.txt:
//
//   // The starting corpus, made with the program's own writers.
//   void ovalis::fuzz::writeSeeds(Seeds& seeds);
//   // One input. Whatever must hold is checked with FUZZ_CHECK.
//   void ovalis::fuzz::fuzzOne(const QByteArray& data);
//
// Built by scripts/fuzz.sh (clang, libFuzzer, AddressSanitizer and
// UndefinedBehaviorSanitizer), each target is a fuzzer. Built with the rest
// of the tests, it is a test that runs its own seeds once, so the target and
// its seeds keep working between fuzz runs.
//
// Either build takes `--seeds FOLDER`: it writes the seeds there and stops.
#include "platform/form.h"
#include "platform/testing/testprogram.h"

#include <QByteArray>
#include <QString>

namespace ovalis::fuzz {

// The folder the starting corpus goes to.
class Seeds {
public:
    explicit Seeds(QString folder) : m_folder(std::move(folder)) {}
    const QString& folder() const { return m_folder; }
    // A seed with these contents.
    void add(const QString& name, const QByteArray& contents);
    // A seed copied from a file one of the program's writers made.
    void addFile(const QString& name, const QString& path);

private:
    QString m_folder;
};

void writeSeeds(Seeds& seeds);
void fuzzOne(const QByteArray& data);

// One test program (program folder, settings folder, test doubles) for the
// whole run: windows are made once, not for every input. Every message box
// is answered OK and recorded.
test::TestProgram& testProgram();

// Writes `data` to `relative` in the program folder and returns the path.
QString writeInput(const QString& relative, const QByteArray& data);

// Unloads a window (its Form_Unload writes what it keeps) and destroys it
// now: with no event loop running, every unloaded window would otherwise
// wait for one, and a run of many inputs would only grow.
void unloadNow(Form& window);

// Ends the run with a crash libFuzzer records, saying which rule broke.
[[noreturn]] void fail(const char* file, int line, const char* rule, const QString& detail = {});

} // namespace ovalis::fuzz

#define FUZZ_CHECK(rule, ...)                                                                                \
    ((rule) ? void(0) : ::ovalis::fuzz::fail(__FILE__, __LINE__, #rule __VA_OPT__(, ) __VA_ARGS__))
