/*
 * Writes each problem to standard error after the program's name, and puts an engine error into
 * the command line's words by putting the option or the shown name it concerns before the engine's
 * reason.
 */
#include "ErrorLines.h"

#include "ShownNames.h"

#include <iostream>

namespace vornalis::batch {

void WriteErrorLine(const std::string& problem) {
    std::cerr << kProgramName << ": " << SafeText(problem, Stream::errors) << '\n';
}

std::string ErrorProblem(const EngineError& error) {
    const ErrorSubject& subject = error.Subject();
    switch (subject.kind) {
    case ErrorSubject::Kind::none:
        return error.Reason();
    case ErrorSubject::Kind::gutterText:
        return "--gutter: " + error.Reason();
    case ErrorSubject::Kind::digitsText:
        return "--digits: " + error.Reason();
    // These four kinds leave the switch and share the name-first line below.
    case ErrorSubject::Kind::folder:
    case ErrorSubject::Kind::page:
    case ErrorSubject::Kind::spread:
    case ErrorSubject::Kind::file:
        break;
    }
    // An empty folder text still shows where the name would be.
    return (subject.name.empty() ? std::string("''") : Shown(subject.name)) + ": " + error.Reason();
}

} // namespace vornalis::batch
