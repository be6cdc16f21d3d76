// ChildProcess: runs a program in a given folder with extra environment variables, its standard
// output and error captured in files there; used by end-to-end tests that start the real binary.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class ChildProcess
{
public:
    using Env = std::vector<std::pair<std::string, std::string>>;

    ChildProcess() = default;
    // Kills the process when it is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete; // owns the process
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with args in folder; env entries are set (an empty value unsets the variable),
    // everything else is inherited. stdout/stderr go to folder/child_stdout.txt and child_stderr.txt.
    bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
               const Env& env);
    // Waits up to timeoutSeconds; returns the exit status, or -1 when it did not end (it is then
    // killed) and -2 when it ended on a signal.
    int Wait(double timeoutSeconds);
    bool Running();
    pid_t Pid() const { return pid; }

    std::string Stdout() const;
    std::string Stderr() const;

private:
    pid_t pid = -1;
    std::string folder;
};
