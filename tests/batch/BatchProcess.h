#pragma once

#include "fixtures/BookletFixtures.h"

#include <sys/types.h>

#include <string>
#include <vector>

// Runs vornalis-batch as the user's shell would, for the command-line tests.
namespace vornalis::batchtest {

using Arguments = std::vector<std::string>;
using Names = std::vector<std::string>;

struct BatchResult {
    int exitCode = -1;    // -1 when a signal ended the program
    int endingSignal = 0; // the signal that ended it; 0 when it exited
    std::string out;
    std::string err;
};

struct BatchCall {
    Arguments arguments;
    std::string outputFile;               // where standard output goes instead of being captured
    std::vector<std::string> environment; // "NAME=value" entries the program's environment gets
    std::string workingFolder;            // where it runs; empty: where the test runs
    int outputDescriptor = -1;            // standard output as it is (a pipe, say), when not -1
    int errorDescriptor = -1;             // standard error as it is, when not -1
    // File permissions bind the program even when the tests run as root: it
    // starts without the capabilities that override them.
    bool permissionsBind = false;
};

// vornalis-batch started in the background, standard input empty, standard
// output and error captured in files; or standard error on a pseudo-terminal
// (a raw one, so the text arrives as the program wrote it).
class BatchProcess {
public:
    enum class Errors { file, terminal };

    explicit BatchProcess(const BatchCall& call, Errors errors = Errors::file);
    ~BatchProcess();
    BatchProcess(const BatchProcess&) = delete;
    BatchProcess& operator=(const BatchProcess&) = delete;

    void Signal(int signal) const;
    // True once the program has ended; never waits.
    bool Ended();
    // Waits for the end; err then holds what the terminal showed, if it was one,
    // and out is empty when standard output went to the caller's file.
    BatchResult Wait();

private:
    fixtures::ScratchFolder capture_;
    std::string outputFile_;
    bool outputCaptured_;
    std::string errorFile_;
    pid_t pid_ = -1;
    int terminal_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

// Runs it to its end with standard error in a file, so it is no terminal and
// progress comes one line per spread.
BatchResult RunBatch(const Arguments& arguments);
BatchResult RunBatch(const BatchCall& call);

// The lines, each ended by a line feed.
std::string Lines(const Names& lines);

// An error line as the program writes it, without its line feed.
std::string ErrorLine(const std::string& problem);

std::string FileText(const std::string& file);

} // namespace vornalis::batchtest
