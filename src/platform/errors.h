#pragma once
// Run-time errors of the program's own layer. The windows' handlers deal with
// failures in two ways: some go on with the next statement, others end the
// operation and show a fixed message. Both need a failure that can be
// caught where the handler decides, so the services throw Error.
#include <QString>

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace ovalis {

// Each kind of failure has its fixed run-time error number (Err.Number), so a
// handler that looks at the kind of failure can tell them apart.
enum class ErrorCode {
    InvalidCall = 5,
    Overflow = 6,
    SubscriptOutOfRange = 9,
    TypeMismatch = 13,
    FileNotFound = 53,
    InputPastEnd = 62,
    TooManyFiles = 67, // the program may open no more files: an error of the program, not of the file
    PathAccess = 75,
    PathNotFound = 76,
    InvalidPropertyValue = 380,
};

// Whether a failed open's errno says the program may open no more files (its own limit, or the system's):
// that says nothing about the file or folder asked for, which is never taken for gone or damaged on it.
inline bool isDescriptorShortage(int error) {
    return error == EMFILE || error == ENFILE;
}

// How a shortage of descriptors is said, in one voice wherever it is met: `what` (a sentence's start, "The
// folder could not be read") and why. The program's, not the disk's: the user is told so.
inline QString becauseOutOfFiles(const QString& what) {
    return what + QStringLiteral(", because the program could not open more files.");
}

// What a list of the program's own files says where its folder could not be read for want of descriptors
// (`list`: "The list of scenarios"): none of them is gone, and the list is short for now only.
inline QString notListedOutOfFiles(const QString& list) {
    return becauseOutOfFiles(list + QStringLiteral(" could not be read")) +
           QStringLiteral(
               " None of its files has been moved or deleted. Please restart the program to see them.");
}

class Error : public std::runtime_error {
public:
    Error(ErrorCode code, const QString& message)
        : std::runtime_error(message.toStdString()), m_code(code), m_message(message) {}
    ErrorCode code() const { return m_code; }
    const QString& message() const { return m_message; }

private:
    ErrorCode m_code;
    QString m_message;
};

// "Go on with the next statement after an error": runs one step and swallows
// what it throws. Returns false when the step failed.
template <class Step> bool resumeNext(Step&& step) noexcept {
    try {
        std::forward<Step>(step)();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace ovalis
