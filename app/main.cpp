// Process entry: runs the global application window; takes no command-line options.
#include "app/gl_window.h"

GLWindow g_GLWindow;

int main()
{
    return g_GLWindow.Run();
}
