/*
 * Starts the batch program as a child process for the tests and gathers how it ended and what it
 * wrote. The constructor builds the arguments and environment, opens empty input, an output file
 * or a copy of the caller's descriptor, and an error file, a copied descriptor or a
 * pseudo-terminal, then forks; the child changes folder, may drop capabilities and execs. Wait
 * drains the terminal, reaps the child and reads the capture files into a BatchResult. Ended and
 * Wait share status_ and ended_, so a child that Ended already reaped is not waited for again.
 */
#include "BatchProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace vornalis::batchtest {

// Reads the whole file as bytes; a file that cannot be opened gives an empty text.
std::string FileText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// The program's environment: this one's, with the call's entries in place of
// those of the same names.
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // The name keeps its '=', so "PATH=/bin" yields "PATH=" and a change "PATHX=1" does not
        // replace it; an entry without '=' yields an empty name, which every change starts with.
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& change : changes) {
            replaced = replaced || change.starts_with(name);
        }
        if (!replaced) {
            entries.push_back(text);
        }
    }
    // Changes go after the kept entries, each one kept even if two share a name.
    entries.insert(entries.end(), changes.begin(), changes.end());
    return entries;
}

// The pointers point into the strings' buffers, so texts must stay unchanged until exec; the
// closing null ends the list as execve needs.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// In the child: only async-signal-safe calls until exec.
[[noreturn]] void StartProgram(const char* folder, int input, int output, int errors, char** argv,
                               char** envp, bool permissionsBind) {
    // An empty folder leaves the child where the test runs; a failed chdir exits with the same 127
    // as a failed exec.
    if (*folder != '\0' && chdir(folder) != 0) {
        _exit(127);
    }
    // Out of the bounding set, root's capabilities to pass by permissions are
    // not given back at exec; for anyone else there is nothing to drop.
    if (permissionsBind && geteuid() == 0 &&
        (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
         prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)) {
        _exit(126);
    }
    // The copies on 0, 1 and 2 lose close-on-exec, so only they survive exec while the O_CLOEXEC
    // originals close.
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    execve(argv[0], argv, envp);
    _exit(127);
}

} // namespace

BatchProcess::BatchProcess(const BatchCall& call, Errors errors)
    : outputFile_(call.outputFile.empty() ? (capture_.path() / "out").string() : call.outputFile),
      outputCaptured_(call.outputFile.empty()) {
    std::vector<std::string> argumentTexts{VORNALIS_BATCH_EXE};
    argumentTexts.insert(argumentTexts.end(), call.arguments.begin(), call.arguments.end());
    // Everything is built before fork so the child needs no allocation.
    std::vector<std::string> environmentTexts = Environment(call.environment);
    std::vector<char*> argv = Pointers(argumentTexts);
    std::vector<char*> envp = Pointers(environmentTexts);

    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // The caller's descriptor is duplicated so that closing output below leaves the caller's own
    // open.
    const int output = call.outputDescriptor >= 0
                           ? fcntl(call.outputDescriptor, F_DUPFD_CLOEXEC, 0)
                           : open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    outputCaptured_ = outputCaptured_ && call.outputDescriptor < 0;
    int errorFile = -1;
    if (call.errorDescriptor >= 0) {
        errorFile = fcntl(call.errorDescriptor, F_DUPFD_CLOEXEC, 0);
    } else if (errors == Errors::terminal) {
        termios raw{};
        cfmakeraw(&raw);
        // terminal_ is the end this process reads; errorFile becomes the program's standard error.
        EXPECT_EQ(openpty(&terminal_, &errorFile, nullptr, &raw, nullptr), 0) << std::strerror(errno);
        fcntl(terminal_, F_SETFD, FD_CLOEXEC);
    } else {
        errorFile_ = (capture_.path() / "err").string();
        errorFile = open(errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    pid_ = fork();
    if (pid_ == 0) {
        StartProgram(call.workingFolder.c_str(), input, output, errorFile, argv.data(), envp.data(),
                     call.permissionsBind);
    }
    EXPECT_GT(pid_, 0) << std::strerror(errno);
    close(input);
    close(output);
    // Closing the parent's copy of the terminal's program end lets reads on terminal_ fail once
    // the program has closed its own.
    close(errorFile);
}

BatchProcess::~BatchProcess() {
    if (pid_ > 0) {
        // Signal does nothing if Ended already reaped the child.
        Signal(SIGKILL);
        Wait();
    }
}

void BatchProcess::Signal(int signal) const {
    // An ended program's process id may already be another's.
    if (!ended_) {
        kill(pid_, signal);
    }
}

bool BatchProcess::Ended() {
    if (!ended_) {
        pid_t got = 0;
        while ((got = waitpid(pid_, &status_, WNOHANG)) < 0 && errno == EINTR) {
        }
        // A zero from waitpid means the child still runs; a reaped status stays in status_ for
        // Wait.
        ended_ = got == pid_;
    }
    return ended_;
}

BatchResult BatchProcess::Wait() {
    BatchResult result;
    const bool onTerminal = terminal_ >= 0;
    if (onTerminal) {
        // Read until the program's end closes the terminal (EIO), so that it never blocks on a full one.
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(terminal_, buffer, sizeof buffer);
            if (got > 0) {
                result.err.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
        close(terminal_);
        terminal_ = -1;
    }
    while (!ended_ && waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    const int status = status_;
    // pid_ of -1 keeps the destructor from killing and waiting again.
    pid_ = -1;
    if (!errorFile_.empty()) {
        result.err = FileText(errorFile_);
    }
    // An exit(2) gives exitCode 2 and endingSignal 0; a SIGKILL gives -1 and 9.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.endingSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (outputCaptured_) {
        result.out = FileText(outputFile_);
    }
    return result;
}

BatchResult RunBatch(const Arguments& arguments) {
    return RunBatch(BatchCall{arguments, {}, {}, {}});
}

BatchResult RunBatch(const BatchCall& call) {
    // The temporary's destructor runs after Wait, when pid_ is already -1.
    return BatchProcess(call).Wait();
}

std::string Lines(const Names& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // {"a", "b"} gives "a\nb\n"; no lines give an empty text.
        text += line + "\n";
    }
    return text;
}

std::string ErrorLine(const std::string& problem) {
    return "vornalis-batch: " + problem;
}

} // namespace vornalis::batchtest
