// Stands in for a media player in the tests: records its arguments and stays until a signal ends it.
// SHUXIA_FAKE_PLAYER_LOG names the folder of the records (one file per process, named by its PID,
// the arguments each followed by a NUL); SHUXIA_FAKE_PLAYER_STUBBORN=1 makes it ignore SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

int main(int argc, char **argv)
{
    if (const char *stubborn = std::getenv("SHUXIA_FAKE_PLAYER_STUBBORN"); stubborn && std::string(stubborn) == "1")
        std::signal(SIGTERM, SIG_IGN);
    if (const char *dir = std::getenv("SHUXIA_FAKE_PLAYER_LOG")) {
        const std::string path = std::string(dir) + "/" + std::to_string(::getpid());
        const std::string part = path + ".part";
        if (FILE *file = std::fopen(part.c_str(), "wb")) {
            for (int i = 1; i < argc; ++i) {
                std::fputs(argv[i], file);
                std::fputc('\0', file);
            }
            std::fclose(file);
            // Renamed when whole, so that a reader never sees half a record.
            std::rename(part.c_str(), path.c_str());
        }
    }
    for (;;)
        ::pause();
}
