// bench/run's pipe of 1 MiB: runs the command given on its command line with standard output
// into a pipe raised to 1 MiB before the command starts, and `cat > /dev/null` reading it. It
// measures what the raise gives a writer that does not raise its pipe itself.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s command [argument]...\n", argv[0]);
        return 2;
    }
    int ends[2];
    if (pipe(ends) != 0 || fcntl(ends[1], F_SETPIPE_SZ, 1 << 20) < 0) {
        std::perror("pipe of 1 MiB");
        return 2;
    }
    const pid_t reader = fork();
    if (reader == 0) {
        dup2(ends[0], 0);
        close(ends[0]);
        close(ends[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execlp("cat", "cat", static_cast<char*>(nullptr));
        _exit(127);
    }
    const pid_t writer = fork();
    if (writer == 0) {
        dup2(ends[1], 1);
        close(ends[0]);
        close(ends[1]);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    close(ends[0]);
    close(ends[1]);
    int status = 0;
    waitpid(writer, &status, 0);
    waitpid(reader, nullptr, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
