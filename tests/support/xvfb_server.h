// XvfbServer: a private virtual X server for one test (its own display number, chosen by the server,
// so parallel tests never share focus or windows), plus the X queries and requests the end-to-end
// tests make on the program's window: find by name, client geometry, keys, a window-manager close.
#pragma once

#include <string>
#include <sys/types.h>

class XvfbServer
{
public:
    // Starts Xvfb with a 1280x1024x24 screen; Ok() tells whether it is ready.
    XvfbServer();
    // Stops the server.
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete; // owns the server process
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Ok() const { return !display.empty(); }
    // ":N"
    const std::string& Display() const { return display; }

    // Waits up to timeoutSeconds for a mapped window with this exact title; its id, or 0.
    unsigned long FindWindow(const std::string& title, double timeoutSeconds) const;

    struct Geometry
    {
        int x = -1, y = -1, width = -1, height = -1; // client area in screen pixels
    };
    // Client-area position and size as xwininfo reports them.
    Geometry WindowGeometry(unsigned long window) const;

    // Presses or releases a key through the XTEST extension (xdotool), as a keyboard would.
    bool KeyDown(const std::string& key) const;
    bool KeyUp(const std::string& key) const;

    // Sends the WM_DELETE_WINDOW request a window manager sends when its close button is clicked.
    bool RequestClose(unsigned long window) const;

    // Runs a shell command with DISPLAY set to this server; its standard output.
    std::string Command(const std::string& command) const;

private:
    bool Launch();        // starts a server and reads the display number it chose
    bool Answers() const; // true once a client can connect (xdpyinfo)
    void Shutdown();

    pid_t pid = -1;
    std::string display;
};
