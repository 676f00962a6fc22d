// Program entry. On Windows the arguments are taken from the wide command line and converted
// to UTF-8 first, so that paths outside the code page reach the program intact.
#include "host/startup.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>

namespace {

int run_with_wide_command_line() {
    int argc = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!wide)
        return host_main(0, nullptr);
    char** argv = static_cast<char**>(std::calloc(static_cast<size_t>(argc) + 1, sizeof(char*)));
    bool complete = argv != nullptr;
    for (int i = 0; complete && i < argc; ++i) {
        int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        argv[i] = static_cast<char*>(std::calloc(bytes > 0 ? bytes : 1, 1));
        if (!argv[i])
            complete = false; // the parser must never see a missing argument
        else if (bytes > 0)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argv[i], bytes, nullptr, nullptr);
    }
    LocalFree(wide);
    int status = complete ? host_main(argc, argv) : 1;
    for (int i = 0; argv && i < argc; ++i)
        std::free(argv[i]);
    std::free(argv);
    return status;
}

} // namespace
#endif

#include <SDL.h>

int main(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    return run_with_wide_command_line();
#else
    return host_main(argc, argv);
#endif
}
