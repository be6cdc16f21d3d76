// Process entry: runs the global application window; takes no command-line options.
#include "app/gl_window.h"

int main()
{
    return g_GLWindow.Run();
}
