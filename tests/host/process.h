// Running build/tessary as a user would, in a directory of its own, and
// reading what it printed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace host_test {

namespace fs = std::filesystem;

inline std::string fixture(const std::string &name) {
    return std::string(HOST_FIXTURE_DIR) + "/" + name + ".so";
}

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the trailing six X's in place, so it needs a writable, NUL-terminated
        // buffer rather than the const characters of a std::string.
        std::string pattern = (fs::temp_directory_path() / "tessary-host-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        path_ = mkdtemp(buffer.data());
    }
    ~TempDir() {
        // The error_code overload of remove_all reports failure instead of throwing, so the
        // destructor never throws while a test is unwinding.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Copying is deleted so that only one object owns the directory and removes it.
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const fs::path &path() const { return path_; }
    fs::path operator/(const std::string &name) const { return path_ / name; }

private:
    fs::path path_;
};

inline void write_file(const fs::path &path, const std::string &contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

inline std::string read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

inline std::vector<std::string> read_lines(const fs::path &path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    // getline drops each '\n', and a last line without a newline is still read.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The current environment with `extra` ("NAME=value") laid over it.
inline std::vector<std::string> environment_with(const std::vector<std::string> &extra) {
    std::vector<std::string> result;
    // environ ends with a null pointer, and each entry is "NAME=value"; the name is everything
    // before the first '='.
    for (char **entry = environ; *entry; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        bool overridden = false;
        for (const std::string &e : extra)
            if (e.substr(0, e.find('=')) == name) overridden = true;
        // A parent variable that `extra` also names is dropped here, so it appears once, with the
        // new value. For example, with PATH=/x in `extra` the child sees only PATH=/x. Two entries
        // in `extra` with the same name are both kept.
        if (!overridden) result.push_back(text);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

struct Spawned {
    // The value -1 marks a spawn that failed, and run_program checks for it before waiting.
    pid_t pid = -1;
};

// Starts `program` in `directory`; standard output and error go to the given
// descriptors (the same one for both is allowed).
inline Spawned spawn_program(const std::string &program, const fs::path &directory,
                             const std::vector<std::string> &extra_env, int out_fd, int err_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes to `directory` before exec, so relative paths the program opens, such as a
    // BIOS=rom.bin setting, resolve there.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // Standard input comes from /dev/null, so the program reads end of file at once instead of
    // waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The descriptors were opened with O_CLOEXEC; dup2 clears that flag on the copies at 1 and 2,
    // so the child keeps only those.
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    std::vector<std::string> env = environment_with(extra_env);
    std::vector<char *> envp;
    // envp points into the strings of `env`, which must stay alive until posix_spawn returns.
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // argv needs non-const char pointers, so the program name is copied into a mutable string.
    std::string program_copy = program;
    char *argv[] = {program_copy.data(), nullptr};
    Spawned spawned;
    // posix_spawn returns an error number rather than setting errno. It does no PATH search, so
    // `program` must be a path.
    if (posix_spawn(&spawned.pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        spawned.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

// Waits for the process; its exit status, or 1000 + signal when killed.
inline int wait_for(pid_t pid) {
    int status = 0;
    // Only an interrupted wait is retried; any other waitpid failure gives -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // For example, a program killed by SIGSEGV (11) gives 1011, which cannot be mistaken for an
    // exit status of 0 to 255.
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return -1;
}

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// Runs the program to its end in `directory`, standard output and error
// into files beside it.
inline RunResult run_program(const std::string &program, const TempDir &temp,
                             const fs::path &directory,
                             const std::vector<std::string> &extra_env = {}) {
    fs::path out_path = temp / "stdout.txt";
    fs::path err_path = temp / "stderr.txt";
    // O_TRUNC empties the output of any earlier run that used the same TempDir.
    int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Spawned spawned = spawn_program(program, directory, extra_env, out_fd, err_fd);
    // The parent closes its copies straight after the spawn, because the child holds its own at 1
    // and 2.
    close(out_fd);
    close(err_fd);
    RunResult result;
    // If the spawn failed the status is -1, and the two files are read back empty.
    result.status = spawned.pid < 0 ? -1 : wait_for(spawned.pid);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

inline RunResult run_tessary(const TempDir &temp, const fs::path &directory,
                             const std::vector<std::string> &extra_env = {}) {
    return run_program(TESSARY_PROGRAM, temp, directory, extra_env);
}

}  // namespace host_test
