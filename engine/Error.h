#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace vornalis {

// What an error is about: a folder, page, spread or file by the name the user
// gave it (the folder text as typed, the page list's entry, the spread's file
// name, the path given), or one of the texts the user typed, which has no name
// of its own.
struct ErrorSubject {
    enum class Kind { none, folder, page, spread, file, gutterText, digitsText };

    ErrorSubject() = default;
    ErrorSubject(Kind subjectKind, std::string subjectName = {})
        : kind(subjectKind), name(std::move(subjectName)) {}

    Kind kind = Kind::none;
    std::string name;
};

// The engine's one error type: what failed and why.
//
// The reason is the text a user may see. Two families of reasons exist:
// - the fixed Japanese texts the window shows in its message boxes as they
//   stand (the folder checks, "'<text>' は整数ではありません", "桁数が大きすぎます"
//   and the run's texts in run/JoinRun.h); the window shows the reason alone,
//   with the error display's "." (ErrorDisplay.h);
// - the English causes of decoding and writing failures, which only the
//   command line shows: the window says that the run failed and no more.
// what() is the plain form, "<name>: <reason>" when the subject has a name,
// which nests inside a wider failure's reason. The command line words every
// error once (batch/main.cpp): its program name, the subject (the option for
// a typed text, the name for the rest) and the reason.
class EngineError : public std::runtime_error {
public:
    explicit EngineError(const std::string& reason) : std::runtime_error(reason), reason_(reason) {}
    EngineError(ErrorSubject subject, const std::string& reason)
        : std::runtime_error(subject.name.empty() ? reason : subject.name + ": " + reason),
          subject_(std::move(subject)), reason_(reason) {}

    const ErrorSubject& Subject() const { return subject_; }
    const std::string& Reason() const { return reason_; }

private:
    ErrorSubject subject_;
    std::string reason_;
};

// Runs step; an EngineError it raises about nothing in particular comes out
// about subject, with the same reason.
template <typename Step> auto AboutSubject(const ErrorSubject& subject, Step step) {
    try {
        return step();
    } catch (const EngineError& error) {
        if (error.Subject().kind != ErrorSubject::Kind::none) {
            throw;
        }
        throw EngineError(subject, error.Reason());
    }
}

} // namespace vornalis
