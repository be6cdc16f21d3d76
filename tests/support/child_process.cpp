// fork/exec with captured output, and waiting with a time limit.
#include "support/child_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// Binary mode returns the bytes unchanged. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

ChildProcess::~ChildProcess()
{
    if (pid > 0)
    {
        // The kill alone would leave a zombie; waitpid collects it. Wait sets pid to -1 once it
        // has done so, which makes this a no-op.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workFolder, const Env& env)
{
    folder = workFolder;
    const std::string out = folder + "/child_stdout.txt";
    const std::string err = folder + "/child_stderr.txt";
    std::vector<std::string> argvStrings;
    argvStrings.push_back(program);
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());

    pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        // From here on only the child runs. A failed set-up ends it with 126 and a failed exec
        // with 127, which the parent sees through Wait.
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0)
            _exit(126);
        // Descriptors 1 and 2 survive the exec, so the new program writes into the files.
        dup2(o, 1);
        dup2(e, 2);
        for (const auto& [name, value] : env)
        {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        // argv only points into argvStrings, which must stay unchanged until execv; the list has
        // to end with a null pointer.
        for (std::string& a : argvStrings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and buffered output copied
        // from the parent.
        _exit(127);
    }
    // Means only that the fork worked; the program itself may still fail to start.
    return true;
}

int ChildProcess::Wait(double timeoutSeconds)
{
    if (pid <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;)
    {
        int status = 0;
        // With WNOHANG this gives 0 while the child runs. It comes before the deadline check, so
        // even a timeout of 0 looks once.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
        {
            // The child is collected now and the system may reuse its number, so it must not be
            // signalled again.
            pid = -1;
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            return -2;
        }
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool ChildProcess::Running()
{
    if (pid <= 0)
        return false;
    siginfo_t info{};
    // WNOWAIT leaves an ended child to Wait, which reads its status.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    // With WNOHANG, si_pid stays 0 when no child has ended.
    return info.si_pid == 0;
}

std::string ChildProcess::Stdout() const
{
    return ReadAll(folder + "/child_stdout.txt");
}

std::string ChildProcess::Stderr() const
{
    return ReadAll(folder + "/child_stderr.txt");
}
