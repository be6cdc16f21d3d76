// Xvfb started with -displayfd; queries through xdotool/xwininfo; the close request through Xlib,
// loaded at run time so the tests need no X11 link dependency.
#include "support/xvfb_server.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

XvfbServer::XvfbServer()
{
    // -noreset: by default the server resets whenever its last client disconnects (every xdotool
    // query is a client) and refuses connections meanwhile, so the program's start could fail.
    // A server that does not answer a client at all is replaced by a fresh one.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        // Shutdown also clears display, so after three failed attempts Ok() is false.
        if (Launch() && Answers())
            return;
        Shutdown();
    }
}

// The server writes its chosen number to the inherited write end of a pipe, and the parent reads
// it up to the newline. Returning true means a number arrived, not yet that clients can connect;
// Answers checks that.
bool XvfbServer::Launch()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    pid = fork();
    if (pid < 0)
    {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0)
    {
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0)
        {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        // Reached when exec fails. _exit skips the exit handlers and stdio buffers copied from the
        // test process, which must not run or be flushed twice.
        _exit(127);
    }
    // While the parent held this end open, a server that died early would give no end of file, and
    // the loop would wait out the full 20 seconds.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline)
    {
        // Polling in 100 ms slices lets the deadline be checked while the server is silent.
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c;
        if (read(fds[0], &c, 1) != 1)
            break;
        // The newline completes the number: "99\n" becomes ":99".
        if (c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty())
        display = ":" + number;
    return !display.empty();
}

bool XvfbServer::Answers() const
{
    const std::string probe = "xdpyinfo -display " + display + " >/dev/null 2>&1";
    // Fifty tries with 100 ms pauses give the server at least five seconds.
    for (int i = 0; i < 50; ++i)
    {
        if (std::system(probe.c_str()) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void XvfbServer::Shutdown()
{
    // The guard matters: kill with pid -1 would signal every process the user may signal. waitpid
    // reaps the child so no zombie remains, and resetting pid makes a second call harmless.
    if (pid > 0)
    {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
    display.clear();
}

XvfbServer::~XvfbServer()
{
    Shutdown();
}

std::string XvfbServer::Command(const std::string& command) const
{
    const std::string full = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    FILE* p = popen(full.c_str(), "r");
    if (!p)
        return {};
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// Polls every 100 ms. The anchors make the pattern cover the whole title, so "Demo" does not match
// "Demo 2". With several matches the first id printed is taken; empty output parses as 0 and means
// try again. A timeout of 0 returns 0 without a query.
unsigned long XvfbServer::FindWindow(const std::string& title, double timeoutSeconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        const std::string out = Command("xdotool search --onlyvisible --name '^" + title + "$'");
        const unsigned long id = std::strtoul(out.c_str(), nullptr, 10);
        if (id)
            return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

XvfbServer::Geometry XvfbServer::WindowGeometry(unsigned long window) const
{
    Geometry g;
    const std::string out = Command("xwininfo -id " + std::to_string(window));
    // Takes the number after the first occurrence of the label, atoi skipping the blanks: "Width:
    // 800" gives 800. If xwininfo fails, no label is found and every field is -1, as in a default
    // Geometry.
    auto field = [&](const char* label)
    {
        const size_t at = out.find(label);
        return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + std::string(label).size());
    };
    g.x = field("Absolute upper-left X:");
    g.y = field("Absolute upper-left Y:");
    g.width = field("Width:");
    g.height = field("Height:");
    return g;
}

// The key stays pressed after xdotool exits, so pair each call with KeyUp.
bool XvfbServer::KeyDown(const std::string& key) const
{
    return system(("DISPLAY=" + display + " xdotool keydown " + key).c_str()) == 0;
}

bool XvfbServer::KeyUp(const std::string& key) const
{
    return system(("DISPLAY=" + display + " xdotool keyup " + key).c_str()) == 0;
}

bool XvfbServer::RequestClose(unsigned long window) const
{
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return false;
    // decltype takes the signature from the header without referring to the symbol, which is what
    // avoids the link dependency.
    auto openDisplay = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(lib, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(lib, "XCloseDisplay"));
    auto internAtom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(lib, "XInternAtom"));
    auto sendEvent = reinterpret_cast<decltype(&XSendEvent)>(dlsym(lib, "XSendEvent"));
    auto flush = reinterpret_cast<decltype(&XFlush)>(dlsym(lib, "XFlush"));
    bool sent = false;
    if (openDisplay && closeDisplay && internAtom && sendEvent && flush)
    {
        // The leading :: is needed because the member function Display hides Xlib's type of that
        // name inside the class.
        if (::Display* d = openDisplay(display.c_str()))
        {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = internAtom(d, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(internAtom(d, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            // With an empty event mask the event goes to the client that created the window. A
            // nonzero result says the request was sent, not that the program has closed.
            sent = sendEvent(d, window, False, NoEventMask, &event) != 0;
            flush(d);
            closeDisplay(d);
        }
    }
    // The library stays loaded: unloading Xlib after use is not safe with its atexit handlers.
    return sent;
}
